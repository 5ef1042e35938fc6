#include "Mp4AudioTrack.h"

#include "AacConfig.h"
#include "BigEndian.h"
#include "MusicFileWriter.h"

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
// AAC: MPEG-4 audio, or one of the three MPEG-2 AAC profiles. rate is set from its
// AudioSpecificConfig when it has one.
bool carriesAac(const Mp4Box &esds, uint32_t &rate) {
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
    if (objectType != 0x40 && (objectType < 0x66 || objectType > 0x68))
        return false;
    // Object type, stream type, buffer size and two bit rates come before it.
    p += 13;
    if (p < bodyEnd && readDescriptor(p, bodyEnd, tag, end) && tag == 0x05 && end - p >= 2)
        rate = AacConfig::sampleRate(p[0], p[1]);
    return true;
}

// What a sound sample entry (mp4a, or an encrypted enca) says of its stream. QuickTime's
// sound description versions 1 and 2 carry more fields before the boxes, version 2 its rate
// and channels among them, and may keep the esds inside a wave box.
struct SoundEntry {
    Mp4Box esds;
    unsigned channels = 0;
    uint32_t rate = 0;

    explicit SoundEntry(const Mp4Box &entry) {
        if (entry.contentSize() < 28)
            return;
        const uint8_t *fields = entry.content();
        const uint32_t version = uint32_t(fields[8]) << 8 | fields[9];
        const uint64_t length = 28 + (version == 1 ? 16 : version == 2 ? 36 : 0);
        if (entry.contentSize() < length)
            return;
        if (version == 2) {
            uint64_t bits = readBe64(fields + 32);
            double hertz = 0;
            std::memcpy(&hertz, &bits, sizeof hertz);
            rate = hertz > 0 && hertz < 1e7 ? uint32_t(hertz + 0.5) : 0;
            channels = readBe32(fields + 40);
        } else {
            rate = readBe32(fields + 24) >> 16;
            channels = uint32_t(fields[16]) << 8 | fields[17];
        }
        esds = entry.child("esds", length);
        if (!esds)
            esds = entry.child("wave", length).child("esds");
    }
    // The rate of the entry, else of the esds's configuration: an entry keeps none above
    // 16 bits.
    bool aac(uint32_t &sampleRate) const {
        sampleRate = rate;
        uint32_t configured = 0;
        if (!carriesAac(esds, configured))
            return false;
        if (sampleRate == 0)
            sampleRate = configured;
        return true;
    }
};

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
    // Of several AAC tracks the first enabled one plays, as players choose; else the first.
    bool encrypted = false;
    Mp4Box chosen;
    bool chosenEnabled = false;
    tracks_ = 0;
    for (int n = 1;; ++n) {
        const Mp4Box trak = moov.child("trak", 0, n);
        if (!trak)
            break;
        if (!findEntry(trak, encrypted))
            continue;
        ++tracks_;
        const Mp4Box tkhd = trak.child("tkhd");
        const bool enabled = tkhd.contentSize() >= 4 && (tkhd.content()[3] & 1);
        if (!chosen || (enabled && !chosenEnabled)) {
            chosen = trak;
            chosenEnabled = enabled;
            taken_ = tracks_;
        }
    }
    if (!chosen)
        return encrypted ? ConversionResult::Encrypted : ConversionResult::NoAac;
    findEntry(chosen, encrypted);
    trak_ = chosen;
    if (!time_.read(chosen, movieTimescale))
        return ConversionResult::DamagedIndex;
    fragmented_ = bool(moov.child("mvex"));
    readDefaults(moov);
    readTags(moov);
    return ConversionResult::Ready;
}

bool Mp4AudioTrack::findEntry(const Mp4Box &trak, bool &encrypted) {
    const Mp4Box mdia = trak.child("mdia");
    const Mp4Box hdlr = mdia.child("hdlr");
    if (hdlr.contentSize() < 12 || std::memcmp(hdlr.content() + 8, "soun", 4) != 0)
        return false;
    stbl_ = mdia.child("minf").child("stbl");
    const Mp4Box stsd = stbl_.child("stsd");
    if (stsd.contentSize() < 8)
        return false;
    const uint32_t count = readBe32(stsd.content() + 4);
    const uint8_t *position = stsd.content() + 8;
    const uint8_t *end = stsd.start() + stsd.size();
    for (uint32_t index = 1; index <= count && position < end; ++index) {
        const Mp4Box entry = Mp4Box::at(position, uint64_t(end - position));
        if (!entry)
            return false;
        const SoundEntry sound(entry);
        uint32_t rate = 0;
        if (sound.aac(rate)) {
            if (entry.is("mp4a")) {
                entryIndex_ = index;
                sampleRate_ = rate;
                // The music file's samples all use its one entry, an ISO one whatever
                // the source's was.
                description_ = MusicFileWriter::aacDescription(
                    sound.channels, sound.rate, sound.esds.start(), size_t(sound.esds.size()));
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
