#pragma once

#include <cstdint>
#include <ctime>

// Seconds since 1970 for the time stamps of a music file. Tests fix it, so that two
// conversions of one input give the same bytes.
using Clock = uint64_t (*)();

inline uint64_t systemClock() {
    return uint64_t(std::time(nullptr));
}
