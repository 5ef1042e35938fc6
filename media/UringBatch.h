#pragma once

#include "PendingRead.h"

#include <cstddef>
#include <memory>

// Many reads of a file handed to the kernel at once through an io_uring (Linux), so that
// thousands of small ranges cost a few system calls and the disk gets them together.
class UringBatch {
public:
    static constexpr size_t depth = 64;

    UringBatch();
    ~UringBatch();
    UringBatch(const UringBatch &) = delete;
    UringBatch &operator=(const UringBatch &) = delete;

    // Carries on up to `depth` reads from where each stands. With cachedOnly a read stops
    // where the cache ends instead of waiting for the disk. False when the ring fails or
    // the kernel offers none; the reads then stand where they got to.
    bool run(int fd, PendingRead *reads, size_t count, bool cachedOnly);

private:
    struct Ring;
    // Sets the ring up on first use, so that files read by single reads never pay for one.
    bool open();

    std::unique_ptr<Ring> ring_;
    bool unavailable_ = false;
};
