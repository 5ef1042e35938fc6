#pragma once

#include <cstdint>
#include <string>

// The outcome of merging a video-only and an audio-only MP4 into one MP4.
enum class MergeResult : uint32_t {
    NotRun,
    Written,
    OutputUnwritable,
    InputUnreadable,
    // A folder given as an input.
    InputIsFolder,
    // A container other than MP4.
    NotMp4,
    DamagedIndex,
    // The input ends before its index or its media data does.
    CutShort,
    // No video track.
    NoVideo,
    // A video codec that an MP4 cannot be trusted to play without re-encoding.
    VideoCodec,
    // No AAC audio track.
    NoAac,
    // The only AAC audio is encrypted.
    Encrypted,
    // The merged file would not fit the sizes its boxes can state.
    TooLarge,
    // Both inputs are understood; nothing is written yet.
    Ready,
};

// Which input a refusal is about.
enum class MergeInput { Video, Audio };

struct MergeDetail {
    MergeInput input = MergeInput::Video;
    // VideoCodec: the four-character code of the video's sample entry.
    std::string codec;
};
