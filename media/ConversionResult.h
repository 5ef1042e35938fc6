#pragma once

#include <cstdint>

// The outcome of a conversion or an FLV information read, one numbering for both
// converters. The first six keep the numbers callers have always shown.
enum class ConversionResult : uint32_t {
    NotRun = 0,
    Written = 1,
    OutputUnwritable = 2,
    InputUnreadable = 3,
    // No AAC audio track in an MP4 file; audio that is not AAC within an FLV cut.
    NoAac = 4,
    // The file is not of the kind its converter reads.
    NotThisFormat = 5,
    // The index is damaged or the file ends before it does.
    DamagedIndex = 6,
    // The cut's stop is not after its start.
    ReversedCut = 7,
    // The cut lies where there is no audio.
    EmptyCut = 8,
};
