#include "Mp4AudioTrack.h"

#include "AacConfig.h"
#include "BigEndian.h"
#include "MusicFileWriter.h"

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

void Mp4AudioTrack::readDefaults(const Mp4Box &moov) {
    defaults_.clear();
    const Mp4Box mvex = moov.child("mvex");
    for (int n = 1;; ++n) {
        const Mp4Box trex = mvex.child("trex", 0, n);
        if (!trex)
            return;
        if (trex.contentSize() >= 24)
            defaults_.push_back({readBe32(trex.content() + 4), readBe32(trex.content() + 8),
                                 readBe32(trex.content() + 12), readBe32(trex.content() + 16)});
    }
}

Mp4AudioTrack::Defaults Mp4AudioTrack::defaultsOf(uint32_t trackId) const {
    for (const Defaults &defaults : defaults_)
        if (defaults.trackId == trackId)
            return defaults;
    return Defaults{trackId, 1, 0, 0};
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

namespace {
// Sample sizes from stsz (one size for all, or 32 bits each) or stz2 (4, 8 or 16 bits each).
class SampleSizes {
public:
    explicit SampleSizes(const Mp4Box &stbl) {
        box_ = stbl.child("stsz");
        if (box_) {
            if (box_.contentSize() < 12)
                return;
            constant_ = readBe32(box_.content() + 4);
            bits_ = constant_ ? 0 : 32;
        } else {
            box_ = stbl.child("stz2");
            if (box_.contentSize() < 12)
                return;
            bits_ = box_.content()[7];
            if (bits_ != 4 && bits_ != 8 && bits_ != 16)
                return;
        }
        count_ = readBe32(box_.content() + 8);
        valid_ = box_.contentSize() - 12 >= (uint64_t(count_) * bits_ + 7) / 8;
    }
    bool valid() const { return valid_; }
    uint32_t count() const { return count_; }
    uint32_t constant() const { return constant_; }
    uint32_t at(uint32_t sample) const {
        const uint8_t *table = box_.content() + 12;
        switch (bits_) {
        case 0:
            return constant_;
        case 4:
            return sample % 2 ? table[sample / 2] & 0xF : table[sample / 2] >> 4;
        case 8:
            return table[sample];
        case 16:
            return uint32_t(table[2 * sample]) << 8 | table[2 * sample + 1];
        default:
            return readBe32(table + 4 * uint64_t(sample));
        }
    }

private:
    Mp4Box box_;
    uint32_t constant_ = 0;
    uint32_t bits_ = 0;
    uint32_t count_ = 0;
    bool valid_ = false;
};
} // namespace

ConversionResult Mp4AudioTrack::readSamples(uint64_t fileSize, std::vector<Sample> &samples,
                                            ConversionDetail &detail) const {
    const Mp4Box stts = stbl_.child("stts");
    const Mp4Box stsc = stbl_.child("stsc");
    const SampleSizes sizes(stbl_);
    Mp4Box stco = stbl_.child("stco");
    const bool wideOffsets = !stco;
    if (wideOffsets)
        stco = stbl_.child("co64");
    if (!stts || !stsc || !stco)
        // The samples are all in fragments.
        return fragmented_ ? ConversionResult::Ready : ConversionResult::DamagedIndex;
    const uint64_t offsetSize = wideOffsets ? 8 : 4;
    if (!stts.holdsTable(4, 8) || !stsc.holdsTable(4, 12) || !stco.holdsTable(4, offsetSize) ||
        !sizes.valid())
        return ConversionResult::DamagedIndex;
    const uint32_t sampleCount = sizes.count();
    // A constant size may not make more samples than the file can hold.
    if (uint64_t(sampleCount) * sizes.constant() > fileSize)
        return ConversionResult::DamagedIndex;

    // Sizes from a table bound the count by the index already in memory; a constant size
    // does not.
    if (sizes.constant() == 0)
        samples.reserve(sampleCount);
    const uint32_t runs = readBe32(stsc.content() + 4);
    const uint32_t chunks = readBe32(stco.content() + 4);
    const uint32_t timeRuns = readBe32(stts.content() + 4);
    uint32_t timeRun = 0;
    uint32_t leftInTimeRun = 0;
    uint32_t sample = 0;
    uint64_t announced = 0;
    for (uint32_t run = 0; run < runs && sample < sampleCount; ++run) {
        const uint8_t *entry = stsc.content() + 8 + 12 * run;
        // The first run covers chunk 1 whatever it says.
        const uint32_t firstChunk = run == 0 ? 1 : readBe32(entry);
        const uint32_t perChunk = readBe32(entry + 4);
        // Samples of another sample entry (an encrypted one) are not the music.
        const bool wanted = readBe32(entry + 8) == entryIndex_;
        const uint32_t nextFirst = run + 1 < runs ? readBe32(entry + 12) : chunks + 1;
        if (nextFirst <= firstChunk || nextFirst > chunks + 1)
            return ConversionResult::DamagedIndex;
        for (uint32_t chunk = firstChunk; chunk < nextFirst && sample < sampleCount; ++chunk) {
            const uint8_t *at = stco.content() + 8 + offsetSize * (chunk - 1);
            uint64_t offset = wideOffsets ? readBe64(at) : readBe32(at);
            for (uint32_t i = 0; i < perChunk && sample < sampleCount; ++i, ++sample) {
                while (leftInTimeRun == 0) {
                    if (timeRun == timeRuns)
                        return ConversionResult::DamagedIndex;
                    leftInTimeRun = readBe32(stts.content() + 8 + 8 * timeRun);
                    ++timeRun;
                }
                --leftInTimeRun;
                const uint32_t duration = readBe32(stts.content() + 8 + 8 * (timeRun - 1) + 4);
                const uint32_t size = sizes.at(sample);
                if (offset > UINT64_MAX - size)
                    return ConversionResult::DamagedIndex;
                announced = std::max(announced, offset + size);
                if (wanted)
                    samples.push_back({offset, size, duration, i == 0});
                offset += size;
            }
        }
    }
    if (sample != sampleCount)
        return ConversionResult::DamagedIndex;
    const auto missing = std::find_if(samples.begin(), samples.end(), [&](const Sample &frame) {
        return frame.offset + frame.size > fileSize;
    });
    if (missing == samples.end())
        return ConversionResult::Ready;
    detail.bytesPresent = fileSize;
    detail.bytesAnnounced = announced;
    samples.erase(missing, samples.end());
    return samples.empty() ? ConversionResult::CutShort : ConversionResult::PartialCutShort;
}
