/*
 * Reads a track's sample tables into a list of samples and collects fragment defaults from trex.
 * readSamples walks the stsc runs, then each run's chunks through stco or co64, then each chunk's
 * samples. It takes every duration from stts, every size from SampleSizes, and the composition
 * offset and sync flag from SampleMarks, all moving in step with the running sample number.
 * Samples of other sample entries are read but dropped, and samples past the file end are cut off
 * with a cut-short result.
 */
#include "Mp4Track.h"

#include "BigEndian.h"

#include <algorithm>

void Mp4Track::readDefaults(const Mp4Box &moov) {
    defaults_.clear();
    const Mp4Box mvex = moov.child("mvex");
    for (int n = 1;; ++n) {
        const Mp4Box trex = mvex.child("trex", 0, n);
        if (!trex)
            return;
        // After version and flags come five 32-bit fields, the track ID first; shorter boxes are
        // skipped.
        if (trex.contentSize() >= 24)
            defaults_.push_back({readBe32(trex.content() + 4), readBe32(trex.content() + 8),
                                 readBe32(trex.content() + 12), readBe32(trex.content() + 16),
                                 readBe32(trex.content() + 20)});
    }
}

Mp4Track::Defaults Mp4Track::defaultsOf(uint32_t trackId) const {
    for (const Defaults &defaults : defaults_)
        if (defaults.trackId == trackId)
            return defaults;
    // A track without trex gets 1 as its second field and zeros for the rest.
    return Defaults{trackId, 1, 0, 0, 0};
}

namespace {
// Sample sizes from stsz (one size for all, or 32 bits each) or stz2 (4, 8 or 16 bits each).
class SampleSizes {
public:
    explicit SampleSizes(const Mp4Box &stbl) {
        box_ = stbl.child("stsz");
        if (box_) {
            // A short stsz leaves the sizes invalid; stz2 is only tried when there is no stsz at
            // all.
            if (box_.contentSize() < 12)
                return;
            constant_ = readBe32(box_.content() + 4);
            // A nonzero constant means no table follows, and bits_ 0 makes at return it for every
            // sample.
            bits_ = constant_ ? 0 : 32;
        } else {
            box_ = stbl.child("stz2");
            if (box_.contentSize() < 12)
                return;
            // stz2 keeps its field size in the last byte of the word after version and flags.
            bits_ = box_.content()[7];
            if (bits_ != 4 && bits_ != 8 && bits_ != 16)
                return;
        }
        count_ = readBe32(box_.content() + 8);
        // The table must hold count entries of bits_ bits, rounded up to whole bytes: 5 samples of
        // 4 bits need 3 bytes.
        valid_ = box_.contentSize() - 12 >= (uint64_t(count_) * bits_ + 7) / 8;
    }
    bool valid() const { return valid_; }
    uint32_t count() const { return count_; }
    uint32_t constant() const { return constant_; }
    uint32_t at(uint32_t sample) const {
        const uint8_t *table = box_.content() + 12;
        switch (bits_) {
        case 0:
            return constant_;
        case 4:
            // Two 4-bit sizes share a byte, the even sample in the high nibble: sample 3 is the
            // low nibble of byte 1.
            return sample % 2 ? table[sample / 2] & 0xF : table[sample / 2] >> 4;
        case 8:
            return table[sample];
        case 16:
            return uint32_t(table[2 * sample]) << 8 | table[2 * sample + 1];
        default:
            return readBe32(table + 4 * uint64_t(sample));
        }
    }

private:
    Mp4Box box_;
    uint32_t constant_ = 0;
    uint32_t bits_ = 0;
    uint32_t count_ = 0;
    bool valid_ = false;
};

// Composition offsets (ctts) run by run, and sync samples (stss) by number; without the
// boxes every sample is shown when decoded and every sample is a sync sample.
class SampleMarks {
public:
    explicit SampleMarks(const Mp4Box &stbl)
        : offsets_(stbl.child("ctts")), syncs_(stbl.child("stss")) {}
    bool valid() const {
        return (!offsets_ || offsets_.holdsTable(4, 8)) && (!syncs_ || syncs_.holdsTable(4, 4));
    }
    // The marks of the next sample, numbered from 0; samples past the offset runs get none.
    void next(uint32_t sample, Sample &into) {
        // Moves to the next ctts run only once the current one is used up, passing over runs with
        // a count of 0.
        while (offsets_ && leftInRun_ == 0 && run_ < readBe32(offsets_.content() + 4)) {
            leftInRun_ = readBe32(offsets_.content() + 8 + 8 * run_);
            offset_ = int32_t(readBe32(offsets_.content() + 12 + 8 * run_));
            ++run_;
        }
        into.compositionOffset = leftInRun_ > 0 ? offset_ : 0;
        leftInRun_ -= leftInRun_ > 0;
        // Without stss the caller's sync value stays as it was.
        if (!syncs_)
            return;
        const uint32_t count = readBe32(syncs_.content() + 4);
        // The cursor only moves forward, so samples must come in rising order; stss numbers are
        // 1-based.
        while (sync_ < count && readBe32(syncs_.content() + 8 + 4 * sync_) < sample + 1)
            ++sync_;
        into.sync = sync_ < count && readBe32(syncs_.content() + 8 + 4 * sync_) == sample + 1;
    }

private:
    Mp4Box offsets_;
    Mp4Box syncs_;
    uint32_t run_ = 0;
    uint32_t leftInRun_ = 0;
    int32_t offset_ = 0;
    uint32_t sync_ = 0;
};
} // namespace

ConversionResult Mp4Track::readSamples(uint64_t fileSize, std::vector<Sample> &samples,
                                       ConversionDetail &detail) const {
    const Mp4Box stts = stbl_.child("stts");
    const Mp4Box stsc = stbl_.child("stsc");
    const SampleSizes sizes(stbl_);
    SampleMarks marks(stbl_);
    Mp4Box stco = stbl_.child("stco");
    const bool wideOffsets = !stco;
    if (wideOffsets)
        stco = stbl_.child("co64");
    if (!stts || !stsc || !stco)
        // The samples are all in fragments.
        return fragmented_ ? ConversionResult::Ready : ConversionResult::DamagedIndex;
    const uint64_t offsetSize = wideOffsets ? 8 : 4;
    if (!stts.holdsTable(4, 8) || !stsc.holdsTable(4, 12) || !stco.holdsTable(4, offsetSize) ||
        !sizes.valid() || !marks.valid())
        return ConversionResult::DamagedIndex;
    const uint32_t sampleCount = sizes.count();
    // A constant size may not make more samples than the file can hold.
    if (uint64_t(sampleCount) * sizes.constant() > fileSize)
        return ConversionResult::DamagedIndex;

    // Sizes from a table bound the count by the index already in memory; a constant size
    // does not.
    if (sizes.constant() == 0)
        samples.reserve(sampleCount);
    // Each count sits 4 bytes into its box's content, after version and flags.
    const uint32_t runs = readBe32(stsc.content() + 4);
    const uint32_t chunks = readBe32(stco.content() + 4);
    const uint32_t timeRuns = readBe32(stts.content() + 4);
    uint32_t timeRun = 0;
    uint32_t leftInTimeRun = 0;
    uint32_t sample = 0;
    uint64_t announced = 0;
    for (uint32_t run = 0; run < runs && sample < sampleCount; ++run) {
        const uint8_t *entry = stsc.content() + 8 + 12 * run;
        // The first run covers chunk 1 whatever it says.
        const uint32_t firstChunk = run == 0 ? 1 : readBe32(entry);
        const uint32_t perChunk = readBe32(entry + 4);
        // Samples of another sample entry (an encrypted one) are not the music.
        const bool wanted = readBe32(entry + 8) == entryIndex_;
        const uint32_t nextFirst = run + 1 < runs ? readBe32(entry + 12) : chunks + 1;
        // Runs must start at rising chunks inside the chunk table, which also bounds every chunk
        // index read below.
        if (nextFirst <= firstChunk || nextFirst > chunks + 1)
            return ConversionResult::DamagedIndex;
        for (uint32_t chunk = firstChunk; chunk < nextFirst && sample < sampleCount; ++chunk) {
            const uint8_t *at = stco.content() + 8 + offsetSize * (chunk - 1);
            uint64_t offset = wideOffsets ? readBe64(at) : readBe32(at);
            for (uint32_t i = 0; i < perChunk && sample < sampleCount; ++i, ++sample) {
                // Zero-count stts runs are skipped; running out of runs before the samples end
                // means damage.
                while (leftInTimeRun == 0) {
                    if (timeRun == timeRuns)
                        return ConversionResult::DamagedIndex;
                    leftInTimeRun = readBe32(stts.content() + 8 + 8 * timeRun);
                    ++timeRun;
                }
                --leftInTimeRun;
                const uint32_t duration = readBe32(stts.content() + 8 + 8 * (timeRun - 1) + 4);
                const uint32_t size = sizes.at(sample);
                // Keeps offset + size, used for announced and for the end check, from wrapping.
                if (offset > UINT64_MAX - size)
                    return ConversionResult::DamagedIndex;
                announced = std::max(announced, offset + size);
                // Every sample moves the marks on, also one of another entry.
                Sample read{offset, size, duration, i == 0};
                marks.next(sample, read);
                if (wanted)
                    samples.push_back(read);
                offset += size;
            }
        }
    }
    // stsc and the chunk table hold fewer samples than the size table counts.
    if (sample != sampleCount)
        return ConversionResult::DamagedIndex;
    // Everything from the first sample reaching past the file end is dropped, even later samples
    // that fit; announced is the furthest end any sample claims.
    const auto missing = std::find_if(samples.begin(), samples.end(), [&](const Sample &frame) {
        return frame.offset + frame.size > fileSize;
    });
    if (missing == samples.end())
        return ConversionResult::Ready;
    detail.bytesPresent = fileSize;
    detail.bytesAnnounced = announced;
    samples.erase(missing, samples.end());
    return samples.empty() ? ConversionResult::CutShort : ConversionResult::PartialCutShort;
}
