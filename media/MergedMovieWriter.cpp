/*
 * Builds the merged file's header in one buffer: ftyp, a moov with mvhd and one trak per track,
 * then the mdat box header; the media data itself follows it. Each trak copies the source's sample
 * description whole, takes its sample tables from SampleBoxes, and writes chunk offsets as
 * mediaStart plus each chunk's offset within the media data. As those offsets depend on where the
 * media data starts, which is the header's own length, writeHeader builds the header up to three
 * times. Every open is matched by a close, in nesting order.
 */
#include "MergedMovieWriter.h"

#include "BigEndian.h"
#include "BoxWriter.h"
#include "SampleBoxes.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint64_t max32 = UINT32_MAX;

// Creation and modification times are left zero: the merge adds nothing of its own.
void writeMovieHeader(BoxWriter &out, uint32_t timescale, uint64_t duration, uint32_t nextTrack) {
    // The 64-bit form is used only when the duration does not fit 32 bits.
    const bool wide = duration > max32;
    out.openTimed("mvhd", 0, wide, 0);
    out.put32(timescale);
    out.putTime(duration, wide);
    out.put32(0x00010000); // rate 1.0
    out.put16(0x0100);     // volume 1.0
    out.zeros(2 + 8);
    for (uint32_t value : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
        out.put32(value);
    out.zeros(24);
    // Tracks are numbered from 1, so the next free ID is one past the track count.
    out.put32(nextTrack);
    out.close();
}

// Layer, group, volume, matrix, width and height are the source track's: the last 60
// bytes of its tkhd, whatever its version.
void writeTrackHeader(BoxWriter &out, const MergedTrack &track, uint32_t trackId) {
    const uint64_t duration = track.duration;
    const bool wide = duration > max32;
    out.openTimed("tkhd", 0x000003, wide, 0); // enabled, in the movie
    out.put32(trackId);
    out.put32(0);
    out.putTime(duration, wide);
    const Mp4Box source = track.source->trak().child("tkhd");
    // The check requires at least a version-0 tkhd (4 bytes of version and flags, 20 of fields, 60
    // copied); a shorter one gets zeros in those 60 bytes.
    if (source.contentSize() >= 4 + 20 + 60) {
        out.bytes(source.content() + source.contentSize() - 60, 60);
    } else {
        out.zeros(60);
    }
    out.close();
}

void writeEditList(BoxWriter &out, const MergedTrack &track) {
    bool wide = false;
    for (const Mp4Track::Edit &edit : track.edits)
        wide = wide || edit.duration > max32 || edit.mediaTime > INT32_MAX;
    out.open("edts");
    out.openFull("elst", 0, wide ? 1 : 0);
    out.put32(uint32_t(track.edits.size()));
    for (const Mp4Track::Edit &edit : track.edits) {
        out.putTime(edit.duration, wide);
        out.putTime(uint64_t(edit.mediaTime), wide);
        out.put32(0x00010000); // rate 1.0
    }
    out.close();
    out.close();
}

// The language of the source's media header, "und" when it has none.
uint16_t languageOf(const Mp4Track &source) {
    const Mp4Box mdhd = source.trak().child("mdia").child("mdhd");
    // Version 1 has 64-bit creation, modification and duration fields, which moves the language
    // from offset 20 to 32.
    const uint64_t at = mdhd.contentSize() > 0 && mdhd.content()[0] == 1 ? 32 : 20;
    if (mdhd.contentSize() < at + 2)
        return 0x55C4;
    return uint16_t(mdhd.content()[at] << 8 | mdhd.content()[at + 1]);
}

void writeMediaHeader(BoxWriter &out, const MergedTrack &track) {
    // The sum of sample durations, in the track's own timescale, unlike track.duration which is in
    // the movie's.
    const uint64_t duration = track.mediaDuration();
    const bool wide = duration > max32;
    out.openTimed("mdhd", 0, wide, 0);
    out.put32(track.source->timescale());
    out.putTime(duration, wide);
    out.put16(languageOf(*track.source));
    out.put16(0);
    out.close();
}

void writeHandler(BoxWriter &out, MergedTrack::Kind kind) {
    const bool video = kind == MergedTrack::Kind::Video;
    out.openFull("hdlr", 0);
    out.put32(0);
    out.bytes(video ? "vide" : "soun", 4);
    out.zeros(12);
    const char *name = video ? "VideoHandler" : "SoundHandler";
    out.bytes(name, std::strlen(name) + 1);
    out.close();
}

void writeChunkOffsets(BoxWriter &out, const MergedTrack &track, uint64_t mediaStart, bool wide) {
    out.openFull(wide ? "co64" : "stco", 0);
    out.put32(uint32_t(track.chunks.size()));
    for (const MergedTrack::Chunk &chunk : track.chunks) {
        if (wide)
            out.put64(mediaStart + chunk.offset);
        else
            out.put32(uint32_t(mediaStart + chunk.offset));
    }
    out.close();
}

void writeTrack(BoxWriter &out, const MergedTrack &track, uint32_t trackId, uint64_t mediaStart,
                bool wideOffsets) {
    const bool video = track.kind == MergedTrack::Kind::Video;
    out.open("trak");
    writeTrackHeader(out, track, trackId);
    writeEditList(out, track);
    out.open("mdia");
    writeMediaHeader(out, track);
    writeHandler(out, track.kind);
    out.open("minf");
    if (video) {
        out.openFull("vmhd", 0x000001);
        out.zeros(8);
    } else {
        out.openFull("smhd", 0);
        out.put32(0);
    }
    out.close();
    out.open("dinf");
    out.openFull("dref", 0);
    out.put32(1);
    out.openFull("url ", 0x000001); // the media is in this file
    out.close();
    out.close();
    out.close();
    out.open("stbl");
    // description is a complete stsd box and is copied as it stands.
    out.bytes(track.description.data(), track.description.size());
    SampleBoxes::timeToSample(out, track.samples);
    SampleBoxes::compositionOffsets(out, track.samples);
    // Only video gets a sync sample table.
    if (video)
        SampleBoxes::syncSamples(out, track.samples);
    SampleBoxes::sampleToChunk(out, track.chunks);
    SampleBoxes::sampleSizes(out, track.samples);
    writeChunkOffsets(out, track, mediaStart, wideOffsets);
    out.close(); // stbl
    out.close(); // minf
    out.close(); // mdia
    out.close(); // trak
}
} // namespace

std::vector<uint8_t> MergedMovieWriter::build(const std::vector<MergedTrack> &tracks,
                                              uint32_t movieTimescale, uint64_t mediaSize,
                                              uint64_t mediaStart, bool wideOffsets) {
    BoxWriter out;
    out.open("ftyp");
    out.bytes("isom", 4);
    out.put32(0x200);
    out.bytes("isomiso2mp41", 12);
    out.close();

    uint64_t duration = 0;
    for (const MergedTrack &track : tracks)
        duration = std::max(duration, track.duration);
    out.open("moov");
    writeMovieHeader(out, movieTimescale, duration, uint32_t(tracks.size() + 1));
    for (uint32_t t = 0; t < tracks.size(); ++t)
        writeTrack(out, tracks[t], t + 1, mediaStart, wideOffsets);
    out.close();

    // A media data box past 4 GB states its size in 64 bits.
    if (mediaSize + 8 > max32) {
        out.put32(1);
        out.bytes("mdat", 4);
        out.put64(mediaSize + 16);
    } else {
        out.put32(uint32_t(mediaSize + 8));
        out.bytes("mdat", 4);
    }
    return out.take();
}

bool MergedMovieWriter::writeHeader(const std::vector<MergedTrack> &tracks, uint32_t movieTimescale,
                                    uint64_t mediaSize, std::vector<uint8_t> &header) {
    // The header's length does not depend on where the media data starts, only on whether
    // offsets take 64 bits: measured once, then written with the offsets it gives.
    const uint64_t length = build(tracks, movieTimescale, mediaSize, 0, false).size();
    // When media data would end past 32 bits, offsets go to co64, whose 64-bit entries lengthen
    // the header, so it is measured again.
    const bool wide = length + mediaSize > max32;
    const uint64_t mediaStart =
        wide ? build(tracks, movieTimescale, mediaSize, 0, true).size() : length;
    header = build(tracks, movieTimescale, mediaSize, mediaStart, wide);
    // False when the final build does not have the length its offsets assumed, or the header alone
    // does not fit 32 bits.
    return header.size() == mediaStart && header.size() < max32;
}
