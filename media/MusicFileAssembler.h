#pragma once

#include "ByteRange.h"
#include "ByteSink.h"
#include "ByteSource.h"
#include "ConversionResult.h"

#include <cstdint>
#include <vector>

// What a conversion has worked out: the music file's header and tail, and where in the
// input its media data lies.
struct MusicFileParts {
    std::vector<uint8_t> header;
    std::vector<ByteRange> media;
    std::vector<uint8_t> tail;
};

// Stores header, media data and tail one after another through one bounded buffer, so
// that the media data is never held whole and the output gets few large writes.
class MusicFileAssembler {
public:
    // Written, OutputUnwritable when the output failed, InputUnreadable when the input
    // could not be read.
    static ConversionResult write(const MusicFileParts &parts, ByteSource &input, ByteSink &output);
};
