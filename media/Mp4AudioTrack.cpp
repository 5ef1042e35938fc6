#include "Mp4AudioTrack.h"

#include "BigEndian.h"
#include "Mp4Box.h"

#include <cstring>

namespace {
const uint8_t *child(const uint8_t *box, const char *type) {
    return box ? Mp4Box::findBox(box + 8, box + Mp4Box::size(box), type, 1) : nullptr;
}

// A table box holds a count at countAt and that many entries of entrySize bytes right
// after it. The count is read only once the box is known to reach that far.
bool holds(const uint8_t *box, uint64_t countAt, uint64_t entrySize) {
    const uint64_t size = Mp4Box::size(box);
    return size >= countAt + 4 && countAt + 4 + readBe32(box + countAt) * entrySize <= size;
}
} // namespace

uint32_t Mp4AudioTrack::sttsEntries() const {
    return readBe32(stts + 12);
}
uint32_t Mp4AudioTrack::stscEntries() const {
    return readBe32(stsc + 12);
}
uint32_t Mp4AudioTrack::constantSampleSize() const {
    return readBe32(stsz + 12);
}
uint32_t Mp4AudioTrack::sampleCount() const {
    return readBe32(stsz + 16);
}
uint32_t Mp4AudioTrack::chunkCount() const {
    return readBe32(stco + 12);
}

const uint8_t *Mp4AudioTrack::findSoundMedia(const uint8_t *moov, uint32_t moovSize) const {
    for (int n = 1;; ++n) {
        const uint8_t *trak = Mp4Box::findBox(moov + 8, moov + moovSize, "trak", n);
        const uint8_t *mdia = child(trak, "mdia");
        const uint8_t *hdlr = child(mdia, "hdlr");
        if (!hdlr)
            return nullptr;
        if (Mp4Box::size(hdlr) >= 20 && std::memcmp(hdlr + 16, "soun", 4) == 0)
            return mdia;
    }
}

bool Mp4AudioTrack::find(const uint8_t *moov, uint32_t moovSize) {
    if (moovSize < 8)
        return false;
    const uint8_t *stbl = child(child(findSoundMedia(moov, moovSize), "minf"), "stbl");
    stts = child(stbl, "stts");
    stsc = child(stbl, "stsc");
    stsz = child(stbl, "stsz");
    stsd = child(stbl, "stsd");
    stco = child(stbl, "stco");
    if (!stts || !stsc || !stsz || !stsd || !stco || !tablesConsistent())
        return false;
    readSampleRate();
    return true;
}

bool Mp4AudioTrack::tablesConsistent() const {
    if (!holds(stts, 12, 8) || !holds(stsc, 12, 12) || !holds(stco, 12, 4) ||
        Mp4Box::size(stsz) < 20 || (constantSampleSize() == 0 && !holds(stsz, 16, 4)))
        return false;
    // Runs of chunks must follow one another; the first run covers the first chunk.
    uint32_t previous = 1;
    for (uint32_t i = 1; i < stscEntries(); ++i) {
        const uint32_t first = readBe32(stsc + 16 + 12 * i);
        if (first <= previous)
            return false;
        previous = first;
    }
    return stscEntries() > 0;
}

void Mp4AudioTrack::readSampleRate() {
    sampleRate = 44100;
    if (Mp4Box::size(stsd) < 16)
        return;
    const uint8_t *mp4a = Mp4Box::findBox(stsd + 16, stsd + Mp4Box::size(stsd), "mp4a", 1);
    if (mp4a && Mp4Box::size(mp4a) >= 36)
        sampleRate = readBe32(mp4a + 32) >> 16;
}
