#pragma once

// Where a download job is, as its entry in the list shows it. The last five are ends.
enum class JobState {
    Waiting,      // in the queue until a place is free
    FindingVideo, // the extractor resolves the link
    PageDownload,
    Downloading,
    Converting,
    Done,
    NoLinksFound,
    ErrorConverting,
    Cancelled,
    ErrorDownloading,
};

inline bool isEnd(JobState state) {
    return state >= JobState::Done;
}
