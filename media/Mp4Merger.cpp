/*
 * Combines the video track of one MP4 with the AAC track of another into one MP4. prepare reads
 * both moov images, finds each track and gathers its samples. Audio offsets are shifted past the
 * video's bytes, since the output copies media from a JoinedSource of the two inputs. Then the
 * tracks are placed on one timeline, the media is laid out and the header is written into parts.
 * merge opens the files or takes the given sources, runs prepare and has MusicFileAssembler write;
 * detail_.input names the input a failure came from.
 */
#include "Mp4Merger.h"

#include "InputFile.h"
#include "JoinedSource.h"
#include "MergeLayout.h"
#include "MergeTimeline.h"
#include "MergedMovieWriter.h"
#include "Mp4AudioTrack.h"
#include "Mp4Converter.h"
#include "Mp4Fragments.h"
#include "Mp4Timeline.h"
#include "Mp4VideoTrack.h"
#include "NextName.h"
#include "OutputName.h"

namespace {
MergeResult mergeResultOf(ConversionResult result) {
    switch (result) {
    case ConversionResult::Ready:
        return MergeResult::Ready;
    case ConversionResult::InputUnreadable:
        return MergeResult::InputUnreadable;
    case ConversionResult::InputIsFolder:
        return MergeResult::InputIsFolder;
    case ConversionResult::NotThisFormat:
        return MergeResult::NotMp4;
    case ConversionResult::CutShort:
    // A merge takes no partial input, so both kinds of cut-short input become CutShort.
    case ConversionResult::PartialCutShort:
        return MergeResult::CutShort;
    case ConversionResult::NoAac:
        return MergeResult::NoAac;
    case ConversionResult::Encrypted:
        return MergeResult::Encrypted;
    // Every other conversion code, whatever its cause, is reported as a damaged index.
    default:
        return MergeResult::DamagedIndex;
    }
}

// What storing the merged file came to.
MergeResult writtenResult(ConversionResult written) {
    switch (written) {
    case ConversionResult::Written:
        return MergeResult::Written;
    case ConversionResult::InputUnreadable:
        return MergeResult::InputUnreadable;
    default:
        return MergeResult::OutputUnwritable;
    }
}

// The samples of a track, stored in the moov's tables or in fragments, and the decode
// time of the first.
MergeResult readSamples(ByteSource &file, const Mp4Track &track, const Mp4Box &moov,
                        std::vector<Sample> &samples, uint64_t &firstDecodeTime) {
    ConversionDetail detail;
    // Fragments are read only when the stored tables read in full; a cut-short table fails the
    // merge instead of giving part of the track.
    ConversionResult result = track.readSamples(file.size(), samples, detail);
    Mp4Timeline timeline;
    if (result == ConversionResult::Ready && track.fragmented()) {
        timeline.readTracks(moov, track.movieTimescale());
        result = Mp4Fragments::read(file, track, timeline, samples);
    }
    // For an unfragmented track the timeline stays as constructed and gives the first decode time
    // from that state.
    firstDecodeTime = timeline.firstDecodeTime(track.trackId());
    return mergeResultOf(result);
}

} // namespace

std::string Mp4Merger::outputFor(const std::string &videoPath) {
    return OutputName::withExtension(videoPath, "mp4");
}

void Mp4Merger::merge(const char *videoPath, const char *audioPath, const char *outputPath) {
    detail_ = MergeDetail();
    outputPath_.clear();
    InputFile video;
    InputFile audio;
    // detail_.input moves to Audio before the audio is opened, so a failure of either opening
    // names the right input.
    InputFile::Opening opening = video.open(videoPath);
    if (opening == InputFile::Opening::Done) {
        opening = audio.open(audioPath);
        detail_.input = MergeInput::Audio;
    }
    if (opening != InputFile::Opening::Done) {
        result_ = mergeResultOf(InputFile::refusal(opening));
        return;
    }
    MusicFileParts parts;
    result_ = prepare(video, audio, parts, detail_);
    if (result_ != MergeResult::Ready)
        return;
    JoinedSource joined(video, audio);
    // outputPath_ is only set once prepare has succeeded, so it stays empty when nothing gets
    // written.
    outputPath_ = outputPath;
    result_ = writtenResult(OutputName::writeFree(
        outputPath_,
        [&](ByteSink &output) { return MusicFileAssembler::write(parts, joined, output); },
        &NextName::ofPath));
}

void Mp4Merger::merge(ByteSource &video, ByteSource &audio, ByteSink &output) {
    detail_ = MergeDetail();
    outputPath_.clear();
    MusicFileParts parts;
    result_ = prepare(video, audio, parts, detail_);
    if (result_ != MergeResult::Ready)
        return;
    JoinedSource joined(video, audio);
    result_ = writtenResult(MusicFileAssembler::write(parts, joined, output));
}

MergeResult Mp4Merger::prepare(ByteSource &video, ByteSource &audio, MusicFileParts &parts,
                               MergeDetail &detail) {
    ConversionDetail ignored;
    std::vector<uint8_t> videoImage;
    std::vector<uint8_t> audioImage;
    // Each step sets detail.input before it runs, so any early return names the input being read.
    detail.input = MergeInput::Video;
    MergeResult result = mergeResultOf(Mp4Converter::readMovie(video, videoImage, ignored));
    if (result != MergeResult::Ready)
        return result;
    detail.input = MergeInput::Audio;
    result = mergeResultOf(Mp4Converter::readMovie(audio, audioImage, ignored));
    if (result != MergeResult::Ready)
        return result;
    const Mp4Box videoMoov = Mp4Box::at(videoImage.data(), videoImage.size());
    const Mp4Box audioMoov = Mp4Box::at(audioImage.data(), audioImage.size());

    detail.input = MergeInput::Video;
    Mp4VideoTrack videoTrack;
    result = videoTrack.find(videoMoov);
    // The codec is recorded before the result is checked, so a failed find still reports what the
    // video holds.
    detail.codec = videoTrack.codec();
    if (result != MergeResult::Ready)
        return result;
    // The video goes first and the audio second; the starts passed to place and the order of
    // JoinedSource follow the same order.
    std::vector<MergedTrack> tracks(2);
    MergedTrack &merged = tracks[0];
    merged.kind = MergedTrack::Kind::Video;
    merged.source = &videoTrack;
    // The description's bytes are copied, since videoImage is local and the box points into it.
    merged.description.assign(videoTrack.description().start(),
                              videoTrack.description().start() + videoTrack.description().size());
    uint64_t videoStart = 0;
    result = readSamples(video, videoTrack, videoMoov, merged.samples, videoStart);
    if (result != MergeResult::Ready)
        return result;
    if (merged.samples.empty())
        return MergeResult::NoVideo;

    detail.input = MergeInput::Audio;
    Mp4AudioTrack audioTrack;
    result = mergeResultOf(audioTrack.find(audioMoov));
    if (result != MergeResult::Ready)
        return result;
    MergedTrack &sound = tracks[1];
    sound.kind = MergedTrack::Kind::Audio;
    sound.source = &audioTrack;
    sound.description = audioTrack.description();
    uint64_t audioStart = 0;
    result = readSamples(audio, audioTrack, audioMoov, sound.samples, audioStart);
    if (result != MergeResult::Ready)
        return result;
    if (sound.samples.empty())
        return MergeResult::NoAac;
    // The audio's bytes follow the video's in the joined input.
    for (Sample &sample : sound.samples)
        sample.offset += video.size();

    // The video's own units place its frames exactly; the audio's edits round to them.
    const uint32_t movieTimescale = videoTrack.timescale();
    MergeTimeline::place(tracks, {videoStart, audioStart}, movieTimescale);
    parts.media = MergeLayout::layOut(tracks);
    uint64_t mediaSize = 0;
    for (const ByteRange &range : parts.media)
        mediaSize += range.length;
    // The counts are checked after layout, since the header can hold only 32-bit counts of samples
    // and chunks.
    for (const MergedTrack &track : tracks)
        if (track.samples.size() > UINT32_MAX || track.chunks.size() > UINT32_MAX)
            return MergeResult::TooLarge;
    if (!MergedMovieWriter::writeHeader(tracks, movieTimescale, mediaSize, parts.header))
        return MergeResult::TooLarge;
    // The merged file has nothing after its media.
    parts.tail.clear();
    return MergeResult::Ready;
}
