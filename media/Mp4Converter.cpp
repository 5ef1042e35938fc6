#include "Mp4Converter.h"

#include "ConversionSteps.h"
#include "Mp4AudioTrack.h"
#include "Mp4Cut.h"
#include "Mp4Fragments.h"
#include "MusicFileWriter.h"
#include "OutputName.h"
#include "TopLevelBoxes.h"

void Mp4Converter::convert(const char *inputPath, const char *outputPath, uint32_t cutStart,
                           uint32_t cutEnd, bool cut, const char *title, const char *artist) {
    outputPath_ = outputPath;
    result_ = ConversionSteps::runOnFiles(
        inputPath, outputPath_, [&](ByteSource &input, MusicFileParts &parts) {
            return prepare(input, cutStart, cutEnd, cut, title, artist, parts);
        });
}

void Mp4Converter::convert(ByteSource &input, ByteSink &output, uint32_t cutStart, uint32_t cutEnd,
                           bool cut, const char *title, const char *artist) {
    outputPath_.clear();
    result_ = ConversionSteps::run(input, output, [&](ByteSource &source, MusicFileParts &parts) {
        return prepare(source, cutStart, cutEnd, cut, title, artist, parts);
    });
}

std::string Mp4Converter::nextFreeName(const std::string &path) {
    return OutputName::next(path);
}

ConversionResult Mp4Converter::readMovie(ByteSource &input, std::vector<uint8_t> &moov) {
    TopLevelBoxes boxes(input);
    TopLevelBoxes::Box box;
    bool any = false;
    while (boxes.next(box)) {
        // Box types are four printable characters; anything else is not an MP4 file.
        for (char c : box.type)
            if (!any && (c < 0x20 || c > 0x7E))
                return ConversionResult::NotThisFormat;
        any = true;
        if (!box.is("moov"))
            continue;
        moov.resize(size_t(box.size));
        return input.read(box.offset, moov.data(), moov.size()) ? ConversionResult::Written
                                                                : ConversionResult::InputUnreadable;
    }
    // A file cut short before its index, or one that has none.
    return any ? ConversionResult::DamagedIndex : ConversionResult::NotThisFormat;
}

ConversionResult Mp4Converter::prepare(ByteSource &input, uint32_t cutStart, uint32_t cutEnd,
                                       bool cut, const char *title, const char *artist,
                                       MusicFileParts &parts) {
    std::vector<uint8_t> image;
    ConversionResult result = readMovie(input, image);
    if (result != ConversionResult::Written)
        return result;
    Mp4AudioTrack track;
    result = track.find(Mp4Box::at(image.data(), image.size()));
    if (result != ConversionResult::Written)
        return result;
    SampleTable table;
    std::vector<Sample> &samples = table.samples;
    if (!track.readSamples(input.size(), samples) ||
        (track.fragmented() && !Mp4Fragments::read(input, track, samples)))
        return ConversionResult::DamagedIndex;
    if (samples.empty())
        return ConversionResult::NoAac;
    size_t first = 0;
    size_t last = 0;
    result = Mp4Cut::select(track, samples, cutStart, cutEnd, cut, first, last);
    if (result != ConversionResult::Written)
        return result;
    samples.erase(samples.begin() + ptrdiff_t(last) + 1, samples.end());
    samples.erase(samples.begin(), samples.begin() + ptrdiff_t(first));
    samples.front().chunkStart = true;

    table.timescale = track.timescale();
    const Mp4Box &stsd = track.description();
    table.description.assign(stsd.start(), stsd.start() + stsd.size());
    const bool named = (title && *title) || (artist && *artist);
    return MusicFileWriter::write(table, named ? title : track.title().c_str(),
                                  named ? artist : track.artist().c_str(),
                                  MusicFileWriter::Brands::Three, parts)
               ? ConversionResult::Written
               : ConversionResult::OutputUnwritable;
}
