#pragma once

#include "ByteSink.h"

#include <cstdint>
#include <vector>

// Collects a music file in memory (tests, fuzzing).
class MemorySink : public ByteSink {
public:
    bool write(const void *data, size_t length) override;
    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};
