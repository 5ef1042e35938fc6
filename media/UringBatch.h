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

    // Sets up the ring; false when the kernel offers none.
    bool open();
    // Carries on up to `depth` reads from where each stands. With cachedOnly a read stops
    // where the cache ends instead of waiting for the disk. False when the ring fails; the
    // reads then stand where they got to.
    bool run(int fd, PendingRead *reads, size_t count, bool cachedOnly);

private:
    struct Ring;
    std::unique_ptr<Ring> ring_;
};
