/*
 * Turns an MP4 input into a music file. readMovie scans the top-level boxes for the moov and loads
 * only that box into memory. prepare finds the AAC track in the image and gathers its samples from
 * the moov's tables and, for a fragmented track, from the moof boxes. It then has Mp4Cut choose
 * the span and MusicFileWriter build the output's parts. Both convert overloads reset detail_,
 * take one clock reading and hand prepare to ConversionSteps. Inputs cut short still give the
 * whole audio they hold, reported as PartialCutShort.
 */
#include "Mp4Converter.h"

#include "AacConfig.h"
#include "ConversionSteps.h"
#include "Mp4AudioTrack.h"
#include "Mp4Cut.h"
#include "Mp4Fragments.h"
#include "MusicFileWriter.h"
#include "OutputName.h"
#include "TopLevelBoxes.h"

void Mp4Converter::convert(const char *inputPath, const char *outputPath, uint32_t cutStart,
                           uint32_t cutEnd, bool cut, const MusicTags &tags,
                           const MusicTags &fromName) {
    outputPath_ = outputPath;
    detail_ = ConversionDetail();
    // The clock is read once per conversion, so every time stamp of the file comes from the same
    // creation time.
    const ConversionRequest request{cutStart, cutEnd, cut, tags, fromName, clock_()};
    result_ = ConversionSteps::runOnFiles(inputPath, outputPath_,
                                          [&](ByteSource &input, MusicFileParts &parts) {
                                              return prepare(input, request, parts, detail_);
                                          });
}

void Mp4Converter::convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd,
                           bool cut, const MusicTags &tags, const MusicTags &fromName) {
    outputPath_.clear();
    detail_ = ConversionDetail();
    const ConversionRequest request{cutStart, cutEnd, cut, tags, fromName, clock_()};
    result_ = ConversionSteps::run(input, output, [&](ByteSource &source, MusicFileParts &parts) {
        return prepare(source, request, parts, detail_);
    });
}

std::string Mp4Converter::nextFreeName(const std::string &path) {
    return OutputName::next(path);
}

ConversionResult Mp4Converter::readMovie(ByteSource &input, std::vector<uint8_t> &moov,
                                         ConversionDetail &detail) {
    TopLevelBoxes boxes(input);
    TopLevelBoxes::Box box;
    bool any = false;
    while (boxes.next(box)) {
        // Box types are four printable characters; anything else is not an MP4 file.
        for (char c : box.type)
            if (!any && (c < 0x20 || c > 0x7E))
                return ConversionResult::NotThisFormat;
        // The printable check runs only until the first box is seen; after that, boxes of any type
        // are skipped unless they are the moov.
        any = true;
        if (!box.is("moov"))
            continue;
        moov.resize(size_t(box.size));
        return input.read(box.offset, moov.data(), moov.size()) ? ConversionResult::Ready
                                                                : ConversionResult::InputUnreadable;
    }
    // Three outcomes: a box runs past the end, giving CutShort with how much there is and how much
    // the box announced; every box is whole but there is no moov, giving DamagedIndex; no box at
    // all, giving NotThisFormat.
    if (any && boxes.truncated()) {
        // The file ends inside a box, before any index was found.
        detail.bytesPresent = input.size();
        detail.bytesAnnounced = boxes.truncatedEnd();
        return ConversionResult::CutShort;
    }
    return any ? ConversionResult::DamagedIndex : ConversionResult::NotThisFormat;
}

ConversionResult Mp4Converter::prepare(ByteSource &input, const ConversionRequest &request,
                                       MusicFileParts &parts, ConversionDetail &detail) {
    std::vector<uint8_t> image;
    ConversionResult result = readMovie(input, image, detail);
    if (result != ConversionResult::Ready)
        return result;
    Mp4AudioTrack track;
    // Mp4Box::at gives an empty box when the image's own header does not fit, and find then
    // reports the failure.
    result = track.find(Mp4Box::at(image.data(), image.size()));
    if (result != ConversionResult::Ready)
        return result;
    // The chosen track and the count are only recorded when there was a choice among several AAC
    // tracks.
    if (track.aacTracks() > 1) {
        detail.audioTrack = track.takenTrack();
        detail.audioTracks = track.aacTracks();
    }
    SampleTable table;
    std::vector<Sample> &samples = table.samples;
    // A file cut short, like fragments cut short, gives the audio that is whole.
    const ConversionResult stored = track.readSamples(input.size(), samples, detail);
    // A stored table cut short is accepted here; stored is kept so the final result can still
    // report it.
    if (stored != ConversionResult::Ready && stored != ConversionResult::PartialCutShort)
        return stored;
    Mp4Timeline timeline;
    ConversionResult fragments = ConversionResult::Ready;
    // For an unfragmented track the timeline stays as constructed, and select reads its zero and
    // first decode time from that.
    if (track.fragmented()) {
        timeline.readTracks(Mp4Box::at(image.data(), image.size()), track.movieTimescale());
        fragments = Mp4Fragments::read(input, track, timeline, samples);
    }
    if (fragments != ConversionResult::Ready && fragments != ConversionResult::PartialCutShort)
        return fragments;
    // With no samples, the result depends on why: fragments read in full mean no AAC audio,
    // fragments cut short mean the audio was never reached.
    if (samples.empty()) {
        detail.bytesPresent = input.size();
        return fragments == ConversionResult::Ready ? ConversionResult::NoAac
                                                    : ConversionResult::CutShort;
    }
    KeptSpan span;
    result = Mp4Cut::select(track, timeline, samples, request.cutStart, request.cutEnd, request.cut,
                            span);
    if (result != ConversionResult::Ready)
        return result;
    // The tail is erased first so span.first still indexes the same sample. For example, with
    // first 3 and last 7 of 10 samples, 8 and 9 go, then 0 to 2, leaving five.
    samples.erase(samples.begin() + ptrdiff_t(span.last) + 1, samples.end());
    samples.erase(samples.begin(), samples.begin() + ptrdiff_t(span.first));
    // The samples before it are gone, so the first kept one must open a chunk.
    samples.front().chunkStart = true;
    table.timescale = track.timescale();
    table.skip = span.skip;
    table.length = span.length;
    // Readers skip the samples of an edit list only in a timescale of samples.
    if (!AacConfig::isSampleRate(table.timescale))
        table.retime(track.sampleRate());
    table.description = track.description();
    if (!MusicFileWriter::write(table,
                                MusicTags::choose(request.given, track.tags(), request.fromName),
                                MusicFileWriter::Brands::Three, request.creationTime, parts))
        return ConversionResult::OutputUnwritable;
    // A cut that stops before the missing data gives a full result; only a span that runs to the
    // end of a cut-short input is partial.
    const bool cutShort = stored == ConversionResult::PartialCutShort ||
                          fragments == ConversionResult::PartialCutShort;
    if (cutShort && span.reachesEnd) {
        // Converted from track units to milliseconds, e.g. endsAt 441000 at a timescale of 44100
        // gives 10000.
        detail.stoppedAtMs = Mp4Cut::scale(span.endsAt, 1000, track.timescale());
        return ConversionResult::PartialCutShort;
    }
    return ConversionResult::Ready;
}
