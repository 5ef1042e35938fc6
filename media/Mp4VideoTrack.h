#pragma once

#include "MergeResult.h"
#include "Mp4Box.h"
#include "Mp4Track.h"

#include <string>

// The first video track of a moov box image whose one sample entry is a codec that MP4
// players know: H.264 (avc1, avc3), H.265 (hev1, hvc1), AV1 (av01) or VP9 (vp09).
class Mp4VideoTrack : public Mp4Track {
public:
    // Ready when such a track was found; NoVideo when the file has no video track;
    // VideoCodec, with codec() set, when its video is of another codec or has several
    // sample entries; DamagedIndex when the boxes that describe it are broken.
    MergeResult find(const Mp4Box &moov);
    // The sample description box of the track, whole.
    const Mp4Box &description() const { return description_; }
    // The four-character code of the first video track's first sample entry.
    const std::string &codec() const { return codec_; }

private:
    Mp4Box description_;
    std::string codec_;
};
