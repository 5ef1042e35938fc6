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
    // The index is damaged.
    DamagedIndex = 6,
    // The cut's stop is not after its start.
    ReversedCut = 7,
    // The cut lies where there is no audio.
    EmptyCut = 8,
    // The file ends before its index or its audio does; nothing was written.
    CutShort = 9,
    // Written, but only the audio before the point where the file is cut short.
    PartialCutShort = 10,
    // Written, but only the audio before the AAC configuration changes mid-stream.
    PartialFormatChange = 11,
    // An FLV file with no audio tags at all.
    NoFlvAudio = 12,
    // An MP4 file whose only AAC audio is encrypted.
    Encrypted = 13,
    // A step found what the next one needs; nothing is written yet.
    Ready = 14,
    // The input names a folder.
    InputIsFolder = 15,
    // The part asked for joins pieces of an MP4 track its edit list plays apart (a gap, or
    // media out of order): one music file cannot copy them as they play.
    SplitEdits = 16,
};

// Whether a result leaves a music file behind.
inline bool writesMusicFile(ConversionResult result) {
    return result == ConversionResult::Written || result == ConversionResult::PartialCutShort ||
           result == ConversionResult::PartialFormatChange;
}

// What a partial or cut-short result found, for its message.
struct ConversionDetail {
    // Partial results: where the audio written ends, in milliseconds.
    uint64_t stoppedAtMs = 0;
    // CutShort: the bytes the file holds and the bytes its boxes announce.
    uint64_t bytesPresent = 0;
    uint64_t bytesAnnounced = 0;
    // Of several AAC tracks, the one converted (from 1) and how many there are.
    uint32_t audioTrack = 0;
    uint32_t audioTracks = 0;
};
