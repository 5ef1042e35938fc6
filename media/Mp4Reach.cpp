#include "Mp4Reach.h"

#include "BigEndian.h"
#include "Mp4AudioTrack.h"
#include "Mp4Box.h"
#include "Mp4Fragments.h"
#include "Mp4Timeline.h"
#include "TopLevelBoxes.h"

#include <algorithm>
#include <vector>

namespace {

// A segment index holds at most 65535 references of 12 bytes.
const uint64_t largestIndex = 32 + 65535 * 12;
// A moov larger than this is not read: what it announces stays unknown.
const uint64_t largestMovie = 64 * 1024 * 1024;

// The movie's announced duration in seconds from its mehd; -1 when it has none.
double announcedByMovie(const Mp4Box &moov) {
    uint32_t timescale = 0;
    const Mp4Box mehd = moov.child("mvex").child("mehd");
    if (!mehd || !moov.child("mvhd").versionedField(12, 20, timescale) || timescale == 0)
        return -1;
    const uint8_t *c = mehd.content();
    const bool wide = mehd.contentSize() >= 1 && c[0] == 1;
    if (mehd.contentSize() < (wide ? 12u : 8u))
        return -1;
    return double(wide ? readBe64(c + 4) : readBe32(c + 4)) / timescale;
}

// Where the held fragments of the AAC track end, in seconds; -1 when there are none.
double audioEnd(ByteSource &file, const Mp4Box &moov) {
    Mp4AudioTrack track;
    if (track.find(moov) != ConversionResult::Ready || !track.fragmented() ||
        track.timescale() == 0)
        return -1;
    Mp4Timeline timeline;
    timeline.readTracks(moov, track.movieTimescale());
    std::vector<Sample> samples;
    const ConversionResult read = Mp4Fragments::read(file, track, timeline, samples);
    if (read != ConversionResult::Ready && read != ConversionResult::PartialCutShort)
        return -1;
    uint64_t end = timeline.firstDecodeTime(track.trackId());
    for (const Sample &sample : samples)
        end += sample.duration;
    return double(end) / track.timescale();
}

// Reads the segment index at box into reach; false when it is damaged.
bool readIndex(ByteSource &file, const TopLevelBoxes::Box &box, Mp4Reach &reach) {
    std::vector<uint8_t> bytes(size_t(std::min(box.size, largestIndex)));
    if (!file.read(box.offset, bytes.data(), bytes.size()))
        return false;
    const Mp4Box sidx = Mp4Box::at(bytes.data(), bytes.size());
    if (!sidx || sidx.contentSize() < 1)
        return false;
    const uint8_t *c = sidx.content();
    // Version 1 widens the earliest time and the first offset to 64 bits.
    const bool wide = c[0] == 1;
    const uint64_t entries = wide ? 32 : 24;
    if (sidx.contentSize() < entries)
        return false;
    const uint32_t count = uint32_t(c[entries - 2]) << 8 | c[entries - 1];
    if ((sidx.contentSize() - entries) / 12 < count)
        return false;
    const uint32_t timescale = readBe32(c + 8);
    uint64_t duration = wide ? readBe64(c + 12) : readBe32(c + 12);
    uint64_t bytesAfter = wide ? readBe64(c + 20) : readBe32(c + 16);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *entry = c + entries + uint64_t(i) * 12;
        bytesAfter += readBe32(entry) & 0x7fffffffu; // the top bit tells the reference's kind
        duration += readBe32(entry + 4);
    }
    reach.indexedBytes = box.offset + box.size + bytesAfter;
    if (timescale > 0)
        reach.announcedSeconds = std::max(reach.announcedSeconds, double(duration) / timescale);
    return true;
}

} // namespace

Mp4Reach Mp4Reach::of(ByteSource &file) {
    Mp4Reach reach;
    TopLevelBoxes boxes(file);
    TopLevelBoxes::Box box;
    bool moov = false, indexed = false;
    while (boxes.next(box)) {
        if (box.is("sidx") && !indexed) {
            // The first index covers the whole media; any later one is part of it.
            indexed = true;
            if (!readIndex(file, box, reach))
                return reach;
        } else if (box.is("moov") && !moov) {
            moov = true;
            if (box.size > largestMovie)
                continue;
            std::vector<uint8_t> image(size_t(box.size));
            if (!file.read(box.offset, image.data(), image.size()))
                return reach;
            const Mp4Box movie = Mp4Box::at(image.data(), image.size());
            reach.announcedSeconds = std::max(reach.announcedSeconds, announcedByMovie(movie));
            reach.audioSeconds = audioEnd(file, movie);
        }
    }
    reach.boxesWhole = moov && !boxes.truncated();
    return reach;
}

bool Mp4Reach::isWhole(uint64_t fileSize) const {
    if (!boxesWhole || fileSize < indexedBytes)
        return false;
    return announcedSeconds < 0 || audioSeconds < 0 ||
           audioSeconds + slackSeconds >= announcedSeconds;
}
