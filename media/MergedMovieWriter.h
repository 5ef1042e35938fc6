#pragma once

#include "MergedTrack.h"
#include "MusicFileAssembler.h"

#include <cstdint>
#include <vector>

// Builds the merged file's header around its tracks: ftyp, the moov with every track's
// tables, and the mdat header, so that the index comes before the media data and the file
// plays while it is still being copied. Chunk offsets take 64 bits where the media data
// reaches past 4 GB.
class MergedMovieWriter {
public:
    // movieTimescale is the one the tracks' edit durations are in; mediaSize the bytes of
    // the media data that follows the header. False when a table would not fit its box.
    static bool writeHeader(const std::vector<MergedTrack> &tracks, uint32_t movieTimescale,
                            uint64_t mediaSize, std::vector<uint8_t> &header);

private:
    // The header with the media data starting at mediaStart; wideOffsets chooses co64.
    static std::vector<uint8_t> build(const std::vector<MergedTrack> &tracks,
                                      uint32_t movieTimescale, uint64_t mediaSize,
                                      uint64_t mediaStart, bool wideOffsets);
};
