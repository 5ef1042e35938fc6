#include "Mp4AudioTrack.h"

#include "BigEndian.h"

#include <algorithm>
#include <cstring>

namespace {
// An MPEG-4 descriptor: tag, a length of up to four 7-bit groups, the body.
bool readDescriptor(const uint8_t *&p, const uint8_t *end, uint8_t &tag, const uint8_t *&bodyEnd) {
    if (end - p < 2)
        return false;
    tag = *p++;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        if (p == end)
            return false;
        const uint8_t byte = *p++;
        length = length << 7 | (byte & 0x7F);
        if (!(byte & 0x80))
            break;
    }
    if (uint64_t(end - p) < length)
        return false;
    bodyEnd = p + length;
    return true;
}

// The object type of the decoder configuration in an esds box says whether the stream is
// AAC: MPEG-4 audio, or one of the three MPEG-2 AAC profiles.
bool carriesAac(const Mp4Box &esds) {
    if (!esds || esds.contentSize() < 4)
        return false;
    const uint8_t *p = esds.content() + 4;
    const uint8_t *end = esds.start() + esds.size();
    uint8_t tag = 0;
    const uint8_t *bodyEnd = nullptr;
    if (!readDescriptor(p, end, tag, bodyEnd) || tag != 0x03 || bodyEnd - p < 3)
        return false;
    end = bodyEnd;
    const uint8_t flags = p[2];
    p += 3;
    if (flags & 0x80)
        p += 2;
    if ((flags & 0x40) && p < end)
        p += 1 + *p;
    if (flags & 0x20)
        p += 2;
    if (p >= end || !readDescriptor(p, end, tag, bodyEnd) || tag != 0x04 || p == bodyEnd)
        return false;
    const uint8_t objectType = *p;
    return objectType == 0x40 || (objectType >= 0x66 && objectType <= 0x68);
}

// Whether a sample entry (mp4a, or an encrypted enca) carries AAC.
bool entryCarriesAac(const Mp4Box &entry) {
    if (entry.contentSize() < 28)
        return false;
    // Sound description versions 1 and 2 of QuickTime carry more fields before the boxes.
    const uint32_t version = uint32_t(entry.content()[8]) << 8 | entry.content()[9];
    const uint64_t fields = 28 + (version == 1 ? 16 : version == 2 ? 36 : 0);
    const Mp4Box esds = entry.child("esds", fields);
    return carriesAac(esds ? esds : entry.child("wave", fields).child("esds"));
}

// The data of an item, if it is of the given type.
bool itemData(const Mp4Box &ilst, const char *type, uint32_t dataType, std::string &text) {
    const Mp4Box data = ilst.child(type).child("data");
    if (!data || data.contentSize() < 8 || readBe32(data.content()) != dataType)
        return false;
    text.assign(reinterpret_cast<const char *>(data.content()) + 8, size_t(data.contentSize() - 8));
    return true;
}

std::string itemText(const Mp4Box &ilst, const char *type) {
    std::string text;
    itemData(ilst, type, 1, text);
    return text;
}
} // namespace

ConversionResult Mp4AudioTrack::find(const Mp4Box &moov) {
    uint32_t movieTimescale = 0;
    if (!moov.child("mvhd").versionedField(12, 20, movieTimescale))
        return ConversionResult::DamagedIndex;
    bool encrypted = false;
    for (int n = 1;; ++n) {
        const Mp4Box trak = moov.child("trak", 0, n);
        if (!trak)
            return encrypted ? ConversionResult::Encrypted : ConversionResult::NoAac;
        const Mp4Box mdia = trak.child("mdia");
        const Mp4Box hdlr = mdia.child("hdlr");
        if (hdlr.contentSize() < 12 || std::memcmp(hdlr.content() + 8, "soun", 4) != 0)
            continue;
        trak_ = trak;
        stbl_ = mdia.child("minf").child("stbl");
        if (!findEntry(stbl_.child("stsd"), encrypted))
            continue;
        if (!time_.read(trak, movieTimescale))
            return ConversionResult::DamagedIndex;
        fragmented_ = bool(moov.child("mvex"));
        readDefaults(moov);
        readTags(moov);
        return ConversionResult::Ready;
    }
}

bool Mp4AudioTrack::findEntry(const Mp4Box &stsd, bool &encrypted) {
    if (stsd.contentSize() < 8)
        return false;
    const uint32_t count = readBe32(stsd.content() + 4);
    const uint8_t *position = stsd.content() + 8;
    const uint8_t *end = stsd.start() + stsd.size();
    for (uint32_t index = 1; index <= count && position < end; ++index) {
        const Mp4Box entry = Mp4Box::at(position, uint64_t(end - position));
        if (!entry)
            return false;
        if (entryCarriesAac(entry)) {
            if (entry.is("mp4a")) {
                entryIndex_ = index;
                // The music file's samples all use its one entry.
                description_.assign(stsd.start(), stsd.content() + 4);
                description_.insert(description_.end(), {0, 0, 0, 1});
                description_.insert(description_.end(), entry.start(),
                                    entry.start() + entry.size());
                writeBe32(description_.data(), uint32_t(description_.size()));
                return true;
            }
            encrypted = encrypted || entry.is("enca");
        }
        position += entry.size();
    }
    return false;
}

void Mp4AudioTrack::readTags(const Mp4Box &moov) {
    const Mp4Box ilst = moov.child("udta").child("meta", 0).child("ilst", 4);
    tags_.title = itemText(ilst, "\xA9nam");
    tags_.artist = itemText(ilst, "\xA9"
                                  "ART");
    tags_.album = itemText(ilst, "\xA9"
                                 "alb");
    tags_.year = itemText(ilst, "\xA9"
                                "day");
    std::string cover;
    if (itemData(ilst, "covr", 13, cover) || itemData(ilst, "covr", 14, cover)) {
        tags_.cover.assign(cover.begin(), cover.end());
        tags_.coverKind = MusicTags::coverKindOf(tags_.cover);
    }
}
