/*
 * Walks the moov's trak boxes to the first one with a video handler and checks that its one sample
 * entry is a listed codec. It then reads the track's timing and the file's fragment defaults into
 * the Mp4Track base.
 */
#include "Mp4VideoTrack.h"

#include "BigEndian.h"

#include <cstring>

namespace {
bool carriedCodec(const std::string &codec) {
    for (const char *known : {"avc1", "avc3", "hev1", "hvc1", "av01", "vp09"})
        if (codec == known)
            return true;
    return false;
}
} // namespace

MergeResult Mp4VideoTrack::find(const Mp4Box &moov) {
    uint32_t movieTimescale = 0;
    if (!moov.child("mvhd").versionedField(12, 20, movieTimescale))
        return MergeResult::DamagedIndex;
    for (int n = 1;; ++n) {
        const Mp4Box trak = moov.child("trak", 0, n);
        if (!trak)
            return MergeResult::NoVideo;
        const Mp4Box mdia = trak.child("mdia");
        const Mp4Box hdlr = mdia.child("hdlr");
        // The handler type follows version, flags and a reserved word. A track whose hdlr is too
        // short to hold it is skipped.
        if (hdlr.contentSize() < 12 || std::memcmp(hdlr.content() + 8, "vide", 4) != 0)
            continue;
        trak_ = trak;
        stbl_ = mdia.child("minf").child("stbl");
        description_ = stbl_.child("stsd");
        if (description_.contentSize() < 16)
            return MergeResult::DamagedIndex;
        // The first sample entry comes after version, flags and the entry count.
        const Mp4Box entry = Mp4Box::at(description_.content() + 8, description_.contentSize() - 8);
        if (!entry)
            return MergeResult::DamagedIndex;
        // The codec is the entry's box type, the four bytes after its size.
        codec_.assign(reinterpret_cast<const char *>(entry.start()) + 4, 4);
        // Samples of a second entry would need a second description in the merged file.
        if (!carriedCodec(codec_) || readBe32(description_.content() + 4) != 1)
            return MergeResult::VideoCodec;
        entryIndex_ = 1;
        if (!time_.read(trak, movieTimescale))
            return MergeResult::DamagedIndex;
        // An mvex box marks the file as fragmented.
        fragmented_ = bool(moov.child("mvex"));
        readDefaults(moov);
        return MergeResult::Ready;
    }
}
