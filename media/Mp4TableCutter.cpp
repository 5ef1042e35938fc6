/*
 * Cuts an audio track's sample tables down to a span of time and rebuilds them for the kept
 * samples only. cut runs four steps in order, each using members the step before it set.
 * findSamples turns the times into 1-based first and last sample numbers through stts. findChunks
 * maps those onto chunks, and positions within chunks, through stsc. measureChunks turns them into
 * byte ranges of the input through stsz and stco, and buildTables writes new stts, stsc, stsz and
 * stco boxes whose offsets place those ranges back to back after the output header.
 */
#include "Mp4TableCutter.h"

#include "BigEndian.h"
#include "BoxWriter.h"
#include "Mp4AudioTrack.h"
#include "Mp4Box.h"

#include <algorithm>

namespace {
// Media times beyond any cut time; sums stop growing here instead of overflowing.
constexpr uint64_t timeCeiling = uint64_t(1) << 62;
// Header of the music file without its five sample-table boxes.
constexpr uint64_t fixedHeaderLength = 2646;

// A rewritten table keeps the size, type, version and flags of its source box; the field
// at 12 and everything after it is new.
BoxWriter startTable(std::vector<uint8_t> &box, const uint8_t *source, uint64_t size,
                     uint32_t field12) {
    // Sized in full first so the writer returned at offset 16 can fill the rest; of the 16 copied
    // bytes, only type, version and flags outlive the two writes below.
    box.resize(size_t(size));
    Mp4Box::copyBox(source, box.data(), 16);
    writeBe32(box.data(), uint32_t(size));
    writeBe32(box.data() + 12, field12);
    return BoxWriter(box.data() + 16);
}
} // namespace

bool Mp4TableCutter::cut(const Mp4AudioTrack &track, uint64_t startTime, uint64_t endTime,
                         uint64_t inputSize) {
    // The tables are read through this pointer in every step, so the track must stay alive for the
    // call; the first step to fail skips the rest.
    track_ = &track;
    return findSamples(startTime, endTime) && findChunks() && measureChunks(inputSize) &&
           buildTables();
}

bool Mp4TableCutter::findSamples(uint64_t startTime, uint64_t endTime) {
    uint64_t time = 0;  // start time of sample j
    uint64_t j = 0;     // 0-based sample counter
    uint64_t start = 0; // first j starting at or after startTime
    uint64_t end = 0;   // first j starting after endTime
    bool haveStart = false;
    bool haveEnd = false;
    for (uint32_t i = 0; i < track_->sttsEntries(); ++i) {
        const uint64_t count = readBe32(track_->stts + 16 + 8 * i);
        const uint64_t delta = readBe32(track_->stts + 20 + 8 * i);
        if (count == 0)
            continue;
        if (!haveStart) {
            // k counts this run's samples that start before startTime, rounded up. With time 0,
            // delta 1024 and startTime 3000, k is 3, so 0-based sample 3 (from 3072) is the first
            // at or after it. Read as a 1-based number, 3 names the sample from 2048 that holds
            // 3000.
            const uint64_t k = time >= startTime ? 0
                               : delta == 0      ? count
                                                 : (startTime - time + delta - 1) / delta;
            if (k < count) {
                start = j + k;
                haveStart = true;
            }
        }
        // An endTime of 0 leaves haveEnd false, and the cut then runs to the last sample.
        if (endTime != 0 && !haveEnd) {
            // k counts this run's samples starting at or before endTime. With delta 1024 and
            // endTime 5000 from time 0, k is 5, and end 5 read 1-based names the sample from 4096
            // that holds 5000. A run starting after endTime gives 0, which ends on the previous
            // run's last sample.
            const uint64_t k = time > endTime ? 0
                               : delta == 0   ? count
                                              : (endTime - time) / delta + 1;
            if (k < count) {
                end = j + k;
                haveEnd = true;
            }
        }
        const uint64_t span = count * delta;
        // count and delta are each 32-bit, so span cannot overflow; only the sum is capped.
        time = span > timeCeiling - time ? timeCeiling : time + span;
        j += count;
    }
    // Sample "start" (1-based) is the one during which startTime falls.
    firstSample_ = haveStart && start > 0 ? start : 1;
    lastSample_ = haveEnd ? std::max<uint64_t>(end, 1) : j;
    // Fails on an empty table, on a start after the end, or when stts counts more samples than the
    // track has.
    return j > 0 && firstSample_ <= lastSample_ && lastSample_ <= track_->sampleCount();
}

bool Mp4TableCutter::findChunks() {
    const uint32_t chunks = track_->chunkCount();
    const uint32_t entries = track_->stscEntries();
    samplesPerChunk_.assign(chunks, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t *entry = track_->stsc + 16 + 12 * i;
        // The first run starts at chunk 1 whatever it says; the last one runs to the end.
        const uint64_t from = i == 0 ? 1 : readBe32(entry);
        // Each run ends one chunk before the next run's first chunk. The bound to chunks keeps a
        // run naming chunks past the table from writing beyond the vector.
        const uint64_t to = i + 1 < entries ? uint64_t(readBe32(entry + 12)) - 1 : chunks;
        for (uint64_t c = from; c <= std::min<uint64_t>(to, chunks); ++c)
            samplesPerChunk_[c - 1] = readBe32(entry + 4);
    }
    uint64_t total = 0;
    startChunk_ = 0;
    endChunk_ = 0;
    // With 10 samples per chunk and firstSample_ 25, chunk 3 reaches a total of 30 from 20, so it
    // is the start chunk and startPosition_ is 5.
    for (uint32_t c = 1; c <= chunks; ++c) {
        const uint64_t before = total;
        total += samplesPerChunk_[c - 1];
        if (startChunk_ == 0 && total >= firstSample_) {
            startChunk_ = c;
            startPosition_ = uint32_t(firstSample_ - before);
        }
        if (total >= lastSample_) {
            endChunk_ = c;
            endPosition_ = uint32_t(lastSample_ - before);
            break;
        }
    }
    // The stsc runs hold fewer samples than lastSample_.
    if (endChunk_ == 0)
        return false;
    // The run that covers the start chunk.
    startEntry_ = 0;
    // Ends on the last run whose first chunk is at or below startChunk_.
    for (uint32_t i = 1; i < entries && readBe32(track_->stsc + 16 + 12 * i) <= startChunk_; ++i)
        startEntry_ = i;
    return true;
}

uint32_t Mp4TableCutter::sampleSize(uint64_t sample) const {
    const uint32_t constant = track_->constantSampleSize();
    // Sample numbers are 1-based, and the stsz table begins 20 bytes into the box.
    return constant ? constant : readBe32(track_->stsz + 20 + 4 * (sample - 1));
}

uint64_t Mp4TableCutter::bytesOfSamples(uint64_t firstSample, uint64_t count) const {
    if (track_->constantSampleSize())
        return count * track_->constantSampleSize();
    uint64_t bytes = 0;
    for (uint64_t i = 0; i < count; ++i)
        bytes += sampleSize(firstSample + i);
    return bytes;
}

bool Mp4TableCutter::measureChunks(uint64_t inputSize) {
    ranges_.clear();
    mediaSize_ = 0;
    uint64_t sample = firstSample_;
    for (uint32_t c = startChunk_; c <= endChunk_; ++c) {
        const uint64_t from = c == startChunk_ ? startPosition_ : 1;
        const uint64_t to = c == endChunk_ ? endPosition_ : samplesPerChunk_[c - 1];
        // Only the start chunk can begin mid-chunk; its range skips the bytes of its first from -
        // 1 samples. With a chunk offset of 5000, startPosition_ 5 and 200-byte samples, the range
        // starts at 5800.
        const uint64_t skipped = c == startChunk_ ? bytesOfSamples(sample - from + 1, from - 1) : 0;
        // Chunk c's offset sits at 16 + 4 * (c - 1) from the box start.
        const uint64_t offset = uint64_t(readBe32(track_->stco + 12 + 4 * c)) + skipped;
        const uint64_t kept = bytesOfSamples(sample, to - from + 1);
        // Checking offset first lets kept be compared with the bytes after it without either sum
        // wrapping.
        if (offset > inputSize || kept > inputSize - offset)
            return false;
        ranges_.push_back({offset, kept});
        mediaSize_ += kept;
        // The chunks of one track never overlap, so they cannot hold more than the input.
        if (mediaSize_ > inputSize)
            return false;
        sample += to - from + 1;
    }
    return true;
}

bool Mp4TableCutter::buildTables() {
    const uint64_t kept = lastSample_ - firstSample_ + 1;
    const uint64_t outputChunks = endChunk_ - startChunk_ + 1;
    // stsz holds 20 bytes before its table and stco 16, with 4 bytes per entry.
    const uint64_t stszSize = 4 * kept + 20;
    const uint64_t stcoSize = 4 * outputChunks + 16;
    buildTimeToSample();
    buildSampleToChunk();
    // This is where the first kept byte lands in the output. stts and stsc are built first because
    // their sizes move it too.
    const uint64_t headerLength = fixedHeaderLength + Mp4Box::size(track_->stsd) + stts_.size() +
                                  stsc_.size() + stszSize + stcoSize;
    // Chunk offsets and the mdat size are 32-bit.
    if (headerLength + mediaSize_ > UINT32_MAX)
        return false;

    // A size of 0 in the field at 12 tells readers that a size table follows the count.
    BoxWriter sizes = startTable(stsz_, track_->stsz, stszSize, 0);
    sizes.put32(uint32_t(kept));
    for (uint64_t sample = firstSample_; sample <= lastSample_; ++sample)
        sizes.put32(sampleSize(sample));

    BoxWriter offsets = startTable(stco_, track_->stco, stcoSize, uint32_t(outputChunks));
    // Each output chunk starts where the ranges before it end.
    uint64_t offset = headerLength;
    for (const ByteRange &range : ranges_) {
        offsets.put32(uint32_t(offset));
        offset += range.length;
    }
    return true;
}

void Mp4TableCutter::buildTimeToSample() {
    std::vector<uint32_t> runs; // count, delta pairs
    uint64_t duration = 0;
    uint64_t runStart = 1;
    for (uint32_t i = 0; i < track_->sttsEntries(); ++i) {
        const uint64_t count = readBe32(track_->stts + 16 + 8 * i);
        const uint32_t delta = readBe32(track_->stts + 20 + 8 * i);
        // The source run covers 1-based samples runStart to runStart + count - 1; only its overlap
        // with the kept samples is written, with the run's delta.
        const uint64_t from = std::max(runStart, firstSample_);
        const uint64_t to = std::min(runStart + count - 1, lastSample_);
        runStart += count;
        if (count == 0 || from > to)
            continue;
        runs.push_back(uint32_t(to - from + 1));
        runs.push_back(delta);
        duration += (to - from + 1) * delta;
    }
    duration_ = uint32_t(duration);
    BoxWriter out =
        startTable(stts_, track_->stts, 16 + 4 * uint64_t(runs.size()), uint32_t(runs.size() / 2));
    for (uint32_t value : runs)
        out.put32(value);
}

std::vector<Mp4TableCutter::StscEntry> Mp4TableCutter::sampleToChunkEntries() const {
    const uint32_t outputChunks = endChunk_ - startChunk_ + 1;
    if (outputChunks == 1)
        return {{1, uint32_t(lastSample_ - firstSample_ + 1)}};
    const uint32_t entries = track_->stscEntries();
    const uint32_t startRunValue = samplesPerChunk_[startChunk_ - 1];
    // The first output chunk loses its first startPosition_ - 1 samples: with 10 per chunk and
    // position 5 it keeps 6.
    const uint32_t first = startRunValue - startPosition_ + 1;
    std::vector<StscEntry> out{{1, first}};
    const bool nextRunAtSecond =
        startEntry_ + 1 < entries &&
        readBe32(track_->stsc + 16 + 12 * (startEntry_ + 1)) == uint64_t(startChunk_) + 1;
    // A run of the source that starts at the second output chunk already describes it;
    // a second entry for the same chunk would make the table ambiguous.
    if (startRunValue != first && !(nextRunAtSecond && startChunk_ + 1 < endChunk_))
        out.push_back({2, startRunValue});
    // Later source runs that start before the end chunk are copied, renumbered so startChunk_
    // becomes chunk 1.
    for (uint32_t i = startEntry_ + 1; i < entries; ++i) {
        const uint8_t *entry = track_->stsc + 16 + 12 * i;
        if (readBe32(entry) >= endChunk_)
            break;
        out.push_back({readBe32(entry) - startChunk_ + 1, readBe32(entry + 4)});
    }
    // The last output chunk holds endPosition_ samples: an entry already starting there is
    // changed, otherwise one is added.
    if (out.back().firstChunk == outputChunks)
        out.back().samplesPerChunk = endPosition_;
    else
        out.push_back({outputChunks, endPosition_});
    return out;
}

void Mp4TableCutter::buildSampleToChunk() {
    const std::vector<StscEntry> entries = sampleToChunkEntries();
    BoxWriter out = startTable(stsc_, track_->stsc, 16 + 12 * uint64_t(entries.size()),
                               uint32_t(entries.size()));
    for (const StscEntry &entry : entries) {
        out.put32(entry.firstChunk);
        out.put32(entry.samplesPerChunk);
        // Every entry points at sample description 1.
        out.put32(1);
    }
}
