#pragma once

#include <cstddef>
#include <cstdint>

// One read of a file range into memory, and how far it has got.
struct PendingRead {
    uint64_t offset;
    char *out;
    size_t length;
    size_t done;
};
