#include "Mp4Merger.h"

#include "InputFile.h"
#include "JoinedSource.h"
#include "MergeTimeline.h"
#include "MergedMovieWriter.h"
#include "Mp4AudioTrack.h"
#include "Mp4Converter.h"
#include "Mp4Fragments.h"
#include "Mp4Timeline.h"
#include "Mp4VideoTrack.h"
#include "NextName.h"
#include "OutputName.h"

#include <algorithm>

namespace {
// Chunks of about half a second keep the two tracks close together in the media data, so
// that a player reading it in order finds both, with few table entries.
constexpr uint32_t chunksPerSecond = 2;

MergeResult mergeResultOf(ConversionResult result) {
    switch (result) {
    case ConversionResult::Ready:
        return MergeResult::Ready;
    case ConversionResult::InputUnreadable:
        return MergeResult::InputUnreadable;
    case ConversionResult::NotThisFormat:
        return MergeResult::NotMp4;
    case ConversionResult::CutShort:
    case ConversionResult::PartialCutShort:
        return MergeResult::CutShort;
    case ConversionResult::NoAac:
        return MergeResult::NoAac;
    case ConversionResult::Encrypted:
        return MergeResult::Encrypted;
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
    ConversionResult result = track.readSamples(file.size(), samples, detail);
    Mp4Timeline timeline;
    if (result == ConversionResult::Ready && track.fragmented()) {
        timeline.readTracks(moov, track.movieTimescale());
        result = Mp4Fragments::read(file, track, timeline, samples);
    }
    firstDecodeTime = timeline.firstDecodeTime(track.trackId());
    return mergeResultOf(result);
}

// Cuts each track into chunks and lays them out in the order of their decode times;
// returns the ranges of the joined input that form the media data.
std::vector<ByteRange> layOut(std::vector<MergedTrack> &tracks) {
    struct Pending {
        size_t track;
        size_t first;
        size_t count;
        uint64_t start; // in the track's units
    };
    std::vector<Pending> chunks;
    for (size_t t = 0; t < tracks.size(); ++t) {
        const uint32_t timescale = tracks[t].source->timescale();
        uint64_t time = 0;
        uint64_t chunkStart = 0;
        for (size_t s = 0; s < tracks[t].samples.size(); ++s) {
            if (s == 0 || (time - chunkStart) * chunksPerSecond >= timescale) {
                chunks.push_back({t, s, 0, time});
                chunkStart = time;
            }
            ++chunks.back().count;
            time += tracks[t].samples[s].duration;
        }
    }
    // Compared as seconds: a.start / a.timescale < b.start / b.timescale.
    std::stable_sort(chunks.begin(), chunks.end(), [&](const Pending &a, const Pending &b) {
        return __uint128_t(a.start) * tracks[b.track].source->timescale() <
               __uint128_t(b.start) * tracks[a.track].source->timescale();
    });
    std::vector<ByteRange> media;
    uint64_t offset = 0;
    for (const Pending &chunk : chunks) {
        MergedTrack &track = tracks[chunk.track];
        track.chunks.push_back({offset, uint32_t(chunk.count)});
        bool joins = false;
        for (size_t s = chunk.first; s < chunk.first + chunk.count; ++s) {
            const Sample &sample = track.samples[s];
            if (joins && media.back().offset + media.back().length == sample.offset)
                media.back().length += sample.size;
            else
                media.push_back({sample.offset, sample.size});
            joins = true;
            offset += sample.size;
        }
    }
    return media;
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
    const bool videoOpen = video.open(videoPath);
    if (!videoOpen || !audio.open(audioPath)) {
        detail_.input = videoOpen ? MergeInput::Audio : MergeInput::Video;
        result_ = MergeResult::InputUnreadable;
        return;
    }
    MusicFileParts parts;
    result_ = prepare(video, audio, parts, detail_);
    if (result_ != MergeResult::Ready)
        return;
    JoinedSource joined(video, audio);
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
    detail.codec = videoTrack.codec();
    if (result != MergeResult::Ready)
        return result;
    std::vector<MergedTrack> tracks(2);
    MergedTrack &merged = tracks[0];
    merged.kind = MergedTrack::Kind::Video;
    merged.source = &videoTrack;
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

    const uint32_t movieTimescale = videoTrack.movieTimescale();
    MergeTimeline::place(tracks, {videoStart, audioStart}, movieTimescale);
    parts.media = layOut(tracks);
    uint64_t mediaSize = 0;
    for (const ByteRange &range : parts.media)
        mediaSize += range.length;
    for (const MergedTrack &track : tracks)
        if (track.samples.size() > UINT32_MAX || track.chunks.size() > UINT32_MAX)
            return MergeResult::TooLarge;
    if (!MergedMovieWriter::writeHeader(tracks, movieTimescale, mediaSize, parts.header))
        return MergeResult::TooLarge;
    parts.tail.clear();
    return MergeResult::Ready;
}
