#pragma once

#include "ByteSink.h"
#include "ByteSource.h"
#include "MergeResult.h"
#include "MusicFileAssembler.h"

#include <string>

// Merges the video of one MP4 file and the AAC audio of another into one MP4 file without
// re-encoding: every packet is the source's, both tracks keep their timing (composition
// offsets, sync samples, edit lists) and start together as in the sources, and the index
// comes before the media data. Plain and fragmented inputs alike; what cannot be carried
// as it is is refused, never written unplayable.
class Mp4Merger {
public:
    // Paths are 8-bit (file-system bytes; UTF-8 on Windows). The output never replaces a
    // file: the next free name is taken instead, and outputPath() tells which.
    void merge(const char *videoPath, const char *audioPath, const char *outputPath);
    void merge(ByteSource &video, ByteSource &audio, ByteSink &output);

    MergeResult result() const { return result_; }
    // Which input a refusal is about, and the video's codec.
    const MergeDetail &detail() const { return detail_; }
    // The file actually written; empty when none was.
    const std::string &outputPath() const { return outputPath_; }
    // The name of the merged file when none is given: the video's, with the extension
    // "mp4" (taken up by the next free name when the video has that name already).
    static std::string outputFor(const std::string &videoPath);

private:
    // Works out the merged file from the two inputs, joined one after the other in input.
    static MergeResult prepare(ByteSource &video, ByteSource &audio, MusicFileParts &parts,
                               MergeDetail &detail);

    MergeResult result_ = MergeResult::NotRun;
    MergeDetail detail_;
    std::string outputPath_;
};
