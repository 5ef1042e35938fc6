#include "MusicFileWriter.h"

#include "AacConfig.h"
#include "BoxWriter.h"
#include "SampleBoxes.h"

#include <cstring>

namespace {
// Seconds from 1904-01-01, the epoch of ISO media times, to 1970-01-01.
constexpr uint64_t mediaEpochOffset = 2082844800;

// Decoder configuration fields of an AAC stream: object type MPEG-4 audio, stream type
// audio, buffer size 6144, maximum bit rate 156504, average bit rate 128000.
constexpr uint8_t decoderFields[13] = {0x40, 0x15, 0x00, 0x18, 0x00, 0x00, 0x02,
                                       0x63, 0x58, 0x00, 0x01, 0xF4, 0x00};

// A descriptor's tag and length, the length always in the four-byte form.
void putDescriptor(BoxWriter &out, uint8_t tag, uint32_t length) {
    out.put8(tag);
    out.put8(uint8_t(0x80 | (length >> 21 & 0x7F)));
    out.put8(uint8_t(0x80 | (length >> 14 & 0x7F)));
    out.put8(uint8_t(0x80 | (length >> 7 & 0x7F)));
    out.put8(uint8_t(length & 0x7F));
}

struct Chunk {
    ByteRange source;
    uint32_t samples;
};

// A chunk of the music file is a run of kept samples that lay back to back in the input.
std::vector<Chunk> chunksOf(const std::vector<Sample> &samples) {
    std::vector<Chunk> chunks;
    // Room for one chunk a sample costs only address space; growing would copy.
    chunks.reserve(samples.size());
    for (const Sample &sample : samples) {
        if (chunks.empty() || sample.chunkStart ||
            chunks.back().source.offset + chunks.back().source.length != sample.offset)
            chunks.push_back({{sample.offset, 0}, 0});
        chunks.back().source.length += sample.size;
        ++chunks.back().samples;
    }
    return chunks;
}

uint32_t fitAtCharacter(const char *text, uint32_t length, uint32_t room) {
    if (length <= room)
        return length;
    // Never split a multi-byte character: step back over continuation bytes.
    while (room > 0 && (uint8_t(text[room]) & 0xC0) == 0x80)
        --room;
    return room;
}

void writeMatrix(BoxWriter &out) {
    for (uint32_t value : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
        out.put32(value);
}

void writeItem(BoxWriter &out, const char *type, uint32_t dataType, const void *bytes,
               size_t length) {
    out.open(type);
    out.open("data");
    out.put32(dataType);
    out.put32(0);
    out.bytes(bytes, length);
    out.close();
    out.close();
}

// Item data types: UTF-8 text, JPEG and PNG pictures.
constexpr uint32_t textItem = 1;
constexpr uint32_t jpegItem = 13;
constexpr uint32_t pngItem = 14;
// An item box and its data box, data type and locale, with no text.
constexpr uint32_t emptyTextItem = 24;

// The free box pads title and artist so that udta has one size whatever they are; album,
// year and cover follow them only when there are any.
void writeMetadata(BoxWriter &out, const MusicTags &tags) {
    uint32_t titleLength = 0;
    uint32_t artistLength = 0;
    MusicFileWriter::fitTags(tags.title.c_str(), tags.artist.c_str(), titleLength, artistLength);
    out.open("udta");
    out.openFull("meta", 0);
    out.openFull("hdlr", 0);
    out.put32(0);
    out.bytes("mdirappl", 8);
    out.zeros(8);
    out.put8(0x00);
    out.put8(0x9D);
    out.close();
    out.open("ilst");
    // An empty title or artist is no tag: its item is left out and its room goes to the free
    // box, so that udta keeps its size.
    uint32_t leftOut = 0;
    if (titleLength > 0)
        writeItem(out, "\xA9nam", textItem, tags.title.data(), titleLength);
    else
        leftOut += emptyTextItem;
    if (artistLength > 0)
        writeItem(out,
                  "\xA9"
                  "ART",
                  textItem, tags.artist.data(), artistLength);
    else
        leftOut += emptyTextItem;
    if (!tags.album.empty())
        writeItem(out,
                  "\xA9"
                  "alb",
                  textItem, tags.album.data(), tags.album.size());
    if (!tags.year.empty())
        writeItem(out,
                  "\xA9"
                  "day",
                  textItem, tags.year.data(), tags.year.size());
    if (!tags.cover.empty() && tags.coverKind != MusicTags::CoverKind::None)
        writeItem(out, "covr", tags.coverKind == MusicTags::CoverKind::Png ? pngItem : jpegItem,
                  tags.cover.data(), tags.cover.size());
    out.close();
    out.open("free");
    out.zeros(MusicFileWriter::tagRoom - titleLength - artistLength + leftOut);
    out.close();
    out.close();
    out.close();
}

// One edit that plays the samples from skip on for length units, when that is not simply
// all of them.
void writeEditList(BoxWriter &out, const SampleTable &table, uint64_t duration) {
    if (table.skip == 0 && table.length == duration)
        return;
    const bool wide = table.length > UINT32_MAX || table.skip > INT32_MAX;
    out.open("edts");
    out.openFull("elst", 0, wide ? 1 : 0);
    out.put32(1);
    out.putTime(table.length, wide);
    out.putTime(table.skip, wide);
    out.put32(0x00010000); // rate 1.0
    out.close();
    out.close();
}
} // namespace

void MusicFileWriter::fitTags(const char *title, const char *artist, uint32_t &titleLength,
                              uint32_t &artistLength) {
    const uint32_t fullTitle = uint32_t(std::strlen(title));
    titleLength = fitAtCharacter(title, fullTitle, tagRoom);
    // The artist gives way first: a title that had to be shortened leaves it nothing.
    artistLength = titleLength < fullTitle ? 0
                                           : fitAtCharacter(artist, uint32_t(std::strlen(artist)),
                                                            tagRoom - titleLength);
}

std::vector<uint8_t> MusicFileWriter::aacDescription(const std::vector<uint8_t> &config) {
    // ES descriptor (ES ID 0, no flags), decoder configuration, decoder specific information
    // (the configuration) and SL configuration (predefined 2).
    const uint32_t length = uint32_t(config.size());
    BoxWriter esds;
    esds.openFull("esds", 0);
    putDescriptor(esds, 0x03, 3 + 5 + 18 + length + 6);
    esds.zeros(3);
    putDescriptor(esds, 0x04, 18 + length);
    esds.bytes(decoderFields, sizeof decoderFields);
    putDescriptor(esds, 0x05, length);
    esds.bytes(config.data(), config.size());
    putDescriptor(esds, 0x06, 1);
    esds.put8(0x02);
    esds.close();
    const std::vector<uint8_t> box = esds.take();
    const uint8_t c0 = config.size() > 0 ? config[0] : 0;
    const uint8_t c1 = config.size() > 1 ? config[1] : 0;
    return aacDescription(AacConfig::channelCount(config), AacConfig::sampleRate(c0, c1),
                          box.data(), box.size());
}

std::vector<uint8_t> MusicFileWriter::aacDescription(unsigned channels, uint32_t rate,
                                                     const uint8_t *esds, size_t esdsSize) {
    BoxWriter out;
    out.openFull("stsd", 0);
    out.put32(1);
    out.open("mp4a");
    out.zeros(6);
    out.put16(1); // data reference index
    out.zeros(8);
    out.put16(uint16_t(channels));
    out.put16(16);
    out.zeros(4);
    // 16.16 fixed point; players take a rate it cannot hold from the esds.
    out.put32(rate <= 0xFFFF ? rate << 16 : 0);
    out.bytes(esds, esdsSize);
    out.close();
    out.close();
    return out.take();
}

bool MusicFileWriter::write(const SampleTable &table, const MusicTags &tags, Brands brands,
                            uint64_t creationTime, MusicFileParts &parts) {
    const std::vector<Chunk> chunks = chunksOf(table.samples);
    uint64_t mediaSize = 0;
    uint64_t duration = 0;
    for (const Sample &sample : table.samples) {
        mediaSize += sample.size;
        duration += sample.duration;
    }
    if (mediaSize > UINT32_MAX || table.skip + table.length > duration)
        return false;
    // Times and durations take 64 bits when a duration does not fit 32.
    const bool wide = duration > UINT32_MAX;
    const uint32_t stamp = uint32_t(creationTime + mediaEpochOffset);
    // Movie and track last as long as the audio played; the media as long as stored.
    const uint64_t played = table.length;

    BoxWriter out;
    // The sample tables are nearly all of it: time-to-sample and sizes take at most 12 bytes
    // a sample, sample-to-chunk and offsets 16 a chunk.
    out.reserve(4096 + tagRoom + tags.album.size() + tags.year.size() + tags.cover.size() +
                table.description.size() + 12 * table.samples.size() + 16 * chunks.size());
    out.open("ftyp");
    out.bytes("M4A ", 4);
    out.put32(0);
    out.bytes("M4A mp42isom", 12);
    if (brands == Brands::FourWithZero)
        out.put32(0);
    out.close();

    out.open("moov");
    out.openTimed("mvhd", 0, wide, stamp);
    out.put32(table.timescale);
    out.putTime(played, wide);
    out.put32(0x00010000);
    out.put16(0x0100);
    out.zeros(2 + 8);
    writeMatrix(out);
    out.zeros(24);
    out.put32(2);
    out.close();

    out.open("trak");
    out.openTimed("tkhd", 0x000001, wide, stamp);
    out.put32(1);
    out.put32(0);
    out.putTime(played, wide);
    out.zeros(8 + 2 + 2);
    out.put16(0x0100);
    out.put16(0);
    writeMatrix(out);
    out.put32(0);
    out.put32(0);
    out.close();
    writeEditList(out, table, duration);

    out.open("mdia");
    out.openTimed("mdhd", 0, wide, stamp);
    out.put32(table.timescale);
    out.putTime(duration, wide);
    out.put16(0x15C7); // "eng"
    out.put16(0);
    out.close();
    out.openFull("hdlr", 0);
    out.put32(0);
    out.bytes("soun", 4);
    out.zeros(12 + 1);
    out.close();

    out.open("minf");
    out.openFull("smhd", 0);
    out.put32(0);
    out.close();
    out.open("dinf");
    out.openFull("dref", 0);
    out.put32(1);
    out.openFull("url ", 0x000001);
    out.close();
    out.close();
    out.close();
    out.open("stbl");
    out.bytes(table.description.data(), table.description.size());
    SampleBoxes::timeToSample(out, table.samples);
    SampleBoxes::sampleToChunk(out, chunks);
    SampleBoxes::sampleSizes(out, table.samples);
    out.openFull("stco", 0);
    out.put32(uint32_t(chunks.size()));
    const size_t offsetsAt = out.size();
    out.zeros(4 * chunks.size());
    out.close();
    out.close(); // stbl
    out.close(); // minf
    out.close(); // mdia
    out.close(); // trak

    out.open("mvex");
    out.openFull("trex", 0);
    for (uint32_t value : {1u, 1u, 1u, 8u, 0u})
        out.put32(value);
    out.close();
    out.close();
    writeMetadata(out, tags);
    out.close(); // moov

    out.open("moof");
    out.openFull("mfhd", 0);
    out.put32(1);
    out.close();
    out.open("traf");
    // The one track, and no optional field: a flag that announced one would have readers
    // take the mdat header for it.
    out.openFull("tfhd", 0);
    out.put32(1);
    out.close();
    out.close();
    out.close();

    out.put32(uint32_t(mediaSize + 8));
    out.bytes("mdat", 4);
    // The media data follows the header, chunk after chunk.
    uint64_t offset = out.size();
    if (offset + mediaSize > UINT32_MAX)
        return false;
    parts.media.clear();
    parts.media.reserve(chunks.size());
    for (size_t c = 0; c < chunks.size(); ++c) {
        out.patch32(offsetsAt + 4 * c, uint32_t(offset));
        offset += chunks[c].source.length;
        parts.media.push_back(chunks[c].source);
    }
    parts.header = out.take();

    BoxWriter tail;
    tail.open("mfra");
    tail.openFull("mfro", 0);
    tail.put32(0);
    const size_t sizeAt = tail.size() - 4;
    tail.close();
    tail.close();
    // mfro states the size of mfra.
    tail.patch32(sizeAt, uint32_t(tail.size()));
    parts.tail = tail.take();
    return true;
}
