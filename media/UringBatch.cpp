#include "UringBatch.h"

#include <algorithm>
#include <cerrno>
#include <liburing.h>
#include <sys/uio.h>

struct UringBatch::Ring {
    io_uring ring;
    // Set once a batch went wrong: what is left in the ring must never be submitted.
    bool failed = false;
};

UringBatch::UringBatch() = default;

UringBatch::~UringBatch() {
    if (ring_)
        io_uring_queue_exit(&ring_->ring);
}

bool UringBatch::open() {
    if (ring_ || unavailable_)
        return bool(ring_);
    auto ring = std::make_unique<Ring>();
    if (io_uring_queue_init(unsigned(depth), &ring->ring, 0) != 0) {
        unavailable_ = true;
        return false;
    }
    ring_ = std::move(ring);
    return true;
}

bool UringBatch::run(int fd, PendingRead *reads, size_t count, bool cachedOnly) {
    if (count > depth || !open() || ring_->failed)
        return false;
    unsigned queued = 0;
    for (size_t i = 0; i < count; ++i) {
        PendingRead &read = reads[i];
        if (read.done == read.length)
            continue;
        io_uring_sqe *sqe = io_uring_get_sqe(&ring_->ring);
        if (!sqe) {
            ring_->failed = true;
            return false;
        }
        // One request carries at most 1 GB; the caller reads on from where it stopped.
        const size_t length = std::min<size_t>(read.length - read.done, size_t(1) << 30);
        io_uring_prep_read(sqe, fd, read.out + read.done, unsigned(length),
                           read.offset + read.done);
        sqe->rw_flags = cachedOnly ? RWF_NOWAIT : 0;
        io_uring_sqe_set_data64(sqe, i);
        ++queued;
    }
    if (queued == 0)
        return true;
    // The kernel reports every read it took, also when the wait was interrupted; each must be
    // reaped before its buffer is left.
    const int submitted = io_uring_submit_and_wait(&ring_->ring, queued);
    for (int reaped = 0; reaped < submitted; ++reaped) {
        io_uring_cqe *cqe = nullptr;
        int waited;
        while ((waited = io_uring_wait_cqe(&ring_->ring, &cqe)) == -EINTR) {
        }
        if (waited != 0) {
            ring_->failed = true;
            return false;
        }
        if (cqe->res > 0)
            reads[io_uring_cqe_get_data64(cqe)].done += size_t(cqe->res);
        io_uring_cqe_seen(&ring_->ring, cqe);
    }
    ring_->failed = submitted != int(queued);
    return !ring_->failed;
}
