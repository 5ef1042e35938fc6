#pragma once

#include <cstdint>

// The part of the audio a music file keeps: from start to end, in hundredths of a second
// on the timeline a player shows. No cut at all is an empty std::optional<MusicCut>.
struct MusicCut {
    uint32_t start = 0;
    uint32_t end = 0;
};
