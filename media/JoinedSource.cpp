/*
 * Shows two sources as one run of bytes by sending each range to the source that holds it, shifted
 * into that source's offsets. readRanges and willRead split their ranges the same way.
 */
#include "JoinedSource.h"

ByteSource *JoinedSource::sourceOf(const ByteRange &range, ByteRange &local) {
    local = range;
    // With a 100-byte first source, {90, 10} stays in the first, {120, 5} becomes {20, 5} in the
    // second, and {90, 20} crosses the seam and gets no source.
    if (range.offset + range.length <= secondAt())
        return &first_;
    if (range.offset < secondAt())
        return nullptr;
    local.offset -= secondAt();
    return &second_;
}

bool JoinedSource::read(uint64_t offset, void *destination, size_t length) {
    ByteRange local;
    ByteSource *source = sourceOf({offset, length}, local);
    return source && source->read(local.offset, destination, length);
}

bool JoinedSource::readRanges(const ByteRange *ranges, size_t count, void *destination) {
    char *out = static_cast<char *>(destination);
    std::vector<ByteRange> run;
    ByteSource *runSource = nullptr;
    // The extra pass with i == count has no source and so flushes the last run. out advances by
    // each flushed run's lengths, which keeps the bytes in range order.
    for (size_t i = 0; i <= count; ++i) {
        ByteRange local{0, 0};
        ByteSource *source = i < count ? sourceOf(ranges[i], local) : nullptr;
        if (i < count && !source)
            return false;
        if (source != runSource && !run.empty()) {
            if (!runSource->readRanges(run.data(), run.size(), out))
                return false;
            for (const ByteRange &done : run)
                out += done.length;
            run.clear();
        }
        runSource = source;
        if (source)
            run.push_back(local);
    }
    return true;
}

void JoinedSource::willRead(const std::vector<ByteRange> &ranges) {
    std::vector<ByteRange> firstRanges;
    std::vector<ByteRange> secondRanges;
    for (const ByteRange &range : ranges) {
        ByteRange local;
        ByteSource *source = sourceOf(range, local);
        if (source)
            (source == &first_ ? firstRanges : secondRanges).push_back(local);
    }
    first_.willRead(firstRanges);
    second_.willRead(secondRanges);
}

void JoinedSource::willReadInOrder() {
    first_.willReadInOrder();
    second_.willReadInOrder();
}
