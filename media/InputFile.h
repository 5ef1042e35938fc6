#pragma once

#include "ByteSource.h"
#include "ConversionResult.h"
#include "PendingRead.h"
#include "ReadAhead.h"
#ifdef CLIPWREN_HAVE_URING
#include "UringBatch.h"
#endif

#include <cstdint>

// An input file read by position only, so that only the bytes a conversion needs are
// ever read. The path is 8-bit: the bytes as they are on POSIX, UTF-8 on Windows.
// Reads first take what the cache holds; once one has to wait for the disk, the announced
// ranges are fetched ahead of their reads. While the file is cached no hint is sent. Reads
// in order are left to the system's own read-ahead, which fetches in larger steps.
class InputFile : public ByteSource {
public:
    enum class Opening { Done, Folder, Failed };

    InputFile() = default;
    ~InputFile() override;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;

    // Done when the path names a readable regular file; Folder when it names a folder.
    Opening open(const char *path);
    // The conversion result of an input that could not be opened; Ready when it was.
    static ConversionResult refusal(Opening opening);
    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void *destination, size_t length) override;
    bool readRanges(const ByteRange *ranges, size_t count, void *destination) override;
    void willRead(const std::vector<ByteRange> &ranges) override { readAhead_.plan(ranges); }
    void willReadInOrder() override;

private:
    static constexpr size_t batchSize = 64;

    // The platform's calls.
    Opening openHandle(const char *path);
    // Carries the reads on as far as the cache holds their bytes, without waiting.
    void readCached(PendingRead *reads, size_t count);
    // Completes the reads; false when one fails.
    bool readWaiting(PendingRead *reads, size_t count);
    void announce(const ByteRange &range);
    void close();

    intptr_t handle_ = -1;
    uint64_t size_ = 0;
    ReadAhead readAhead_;
#ifdef CLIPWREN_HAVE_URING
    UringBatch ring_;
#endif
};
