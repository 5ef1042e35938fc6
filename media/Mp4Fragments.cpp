/*
 * Collects the samples of a track that are stored in movie fragments. read walks the top-level
 * boxes, loads each moof into memory and passes its traf boxes in order to readTrackFragment. That
 * method applies the tfhd defaults, notes the tfdt decode time in the timeline and turns each trun
 * into Sample records with absolute file offsets. dataEnd is threaded through successive traf
 * calls, so a fragment with no explicit base starts where the previous one's data ended. Fragments
 * of every track are parsed to keep dataEnd right, but only those of the wanted track and sample
 * entry are kept.
 */
#include "Mp4Fragments.h"

#include "BigEndian.h"
#include "TopLevelBoxes.h"

namespace {
// tfhd flags
constexpr uint32_t baseDataOffsetPresent = 0x000001;
constexpr uint32_t descriptionIndexPresent = 0x000002;
constexpr uint32_t defaultDurationPresent = 0x000008;
constexpr uint32_t defaultSizePresent = 0x000010;
constexpr uint32_t defaultFlagsPresent = 0x000020;
constexpr uint32_t durationIsEmpty = 0x010000;
constexpr uint32_t defaultBaseIsMoof = 0x020000;
// trun flags
constexpr uint32_t dataOffsetPresent = 0x000001;
constexpr uint32_t firstSampleFlagsPresent = 0x000004;
constexpr uint32_t sampleDurationPresent = 0x000100;
constexpr uint32_t sampleSizePresent = 0x000200;
constexpr uint32_t sampleFlagsPresent = 0x000400;
constexpr uint32_t compositionOffsetPresent = 0x000800;
// sample flags
constexpr uint32_t nonSyncSample = 0x010000;

// Reads the 32-bit fields of a box one after another, within its content.
class Fields {
public:
    // from is an offset into the box's content, past any fields the caller skips.
    Fields(const Mp4Box &box, uint64_t from) : box_(box), at_(from) {}
    // at_ is compared with the content size first so the subtraction cannot wrap when at_ has run
    // past the end.
    bool has(uint64_t bytes) const {
        return box_.contentSize() >= at_ && box_.contentSize() - at_ >= bytes;
    }
    // Reads without checking; every caller calls has for the bytes it will read before reading
    // them.
    uint32_t next32() {
        const uint32_t value = readBe32(box_.content() + at_);
        at_ += 4;
        return value;
    }
    uint64_t next64() {
        const uint64_t value = readBe64(box_.content() + at_);
        at_ += 8;
        return value;
    }

private:
    // Only a reference is held, so the box must outlive the Fields reading it.
    const Mp4Box &box_;
    uint64_t at_;
};
} // namespace

ConversionResult Mp4Fragments::read(ByteSource &file, const Mp4Track &track, Mp4Timeline &timeline,
                                    std::vector<Sample> &samples) {
    TopLevelBoxes boxes(file);
    TopLevelBoxes::Box box;
    std::vector<uint8_t> image;
    std::vector<Sample> fragment;
    // Every other top-level box, the media data included, is passed over without being read.
    while (boxes.next(box)) {
        if (!box.is("moof"))
            continue;
        image.resize(size_t(box.size));
        if (!file.read(box.offset, image.data(), image.size()))
            return ConversionResult::InputUnreadable;
        const Mp4Box moof = Mp4Box::at(image.data(), image.size());
        // Without an explicit base, the first track fragment's data counts from the moof and
        // each later one's follows the data of the one before it.
        uint64_t dataEnd = box.offset;
        // n counts from 1, since child takes the n-th match.
        for (int n = 1;; ++n) {
            const Mp4Box traf = moof.child("traf", 0, n);
            if (!traf)
                break;
            // Cleared per track fragment so only this traf's samples are checked and appended
            // below.
            fragment.clear();
            bool wanted = false;
            if (!readTrackFragment(traf, box.offset, file.size(), dataEnd, track, timeline, wanted,
                                   fragment))
                return ConversionResult::DamagedIndex;
            for (const Sample &sample : fragment) {
                // The check compares offset before subtracting so it cannot wrap. The first sample
                // past the end stops everything; samples already appended stay, and the rest of
                // this traf is dropped.
                if (sample.offset > file.size() || sample.size > file.size() - sample.offset)
                    return ConversionResult::PartialCutShort;
                // Samples of other tracks are still checked against the file size, so their data
                // cut short also ends the reading.
                if (wanted)
                    samples.push_back(sample);
            }
        }
    }
    // A top-level box that runs past the end of the file makes the whole result partial, even when
    // every sample read so far fits.
    return boxes.truncated() ? ConversionResult::PartialCutShort : ConversionResult::Ready;
}

bool Mp4Fragments::readTrackFragment(const Mp4Box &traf, uint64_t moofOffset, uint64_t fileSize,
                                     uint64_t &dataEnd, const Mp4Track &track,
                                     Mp4Timeline &timeline, bool &wanted,
                                     std::vector<Sample> &samples) {
    const Mp4Box tfhd = traf.child("tfhd");
    Fields header(tfhd, 0);
    if (!tfhd || !header.has(8))
        return false;
    // The top byte is the box's version and is masked off.
    const uint32_t flags = header.next32() & 0xFFFFFF;
    const uint32_t trackId = header.next32();
    const Mp4Track::Defaults defaults = track.defaultsOf(trackId);
    uint32_t descriptionIndex = defaults.descriptionIndex;
    // With the moof flag, data counts from the moof even for later track fragments; otherwise from
    // dataEnd, which for the first traf is the moof's offset.
    uint64_t base = flags & defaultBaseIsMoof ? moofOffset : dataEnd;
    uint32_t defaultDuration = defaults.duration;
    uint32_t defaultSize = defaults.size;
    uint32_t defaultFlags = defaults.flags;
    if (flags & baseDataOffsetPresent) {
        if (!header.has(8))
            return false;
        base = header.next64();
    }
    // The optional fields follow the track ID in this order, and each is present only when its
    // flag is set, so they are read in the same order.
    for (uint32_t flag : {descriptionIndexPresent, defaultDurationPresent, defaultSizePresent,
                          defaultFlagsPresent}) {
        if (!(flags & flag))
            continue;
        if (!header.has(4))
            return false;
        const uint32_t value = header.next32();
        if (flag == descriptionIndexPresent)
            descriptionIndex = value;
        else if (flag == defaultDurationPresent)
            defaultDuration = value;
        else if (flag == defaultSizePresent)
            defaultSize = value;
        else
            defaultFlags = value;
    }
    // Samples of another sample entry (an encrypted one) are not the music.
    wanted = trackId == track.trackId() && descriptionIndex == track.entryIndex();
    // A fragment flagged as lasting no time holds no samples; dataEnd is left as it was.
    if (flags & durationIsEmpty)
        return true;
    // The decode time of the fragment's first sample, 64 bits in version 1.
    const Mp4Box tfdt = traf.child("tfdt");
    // The decode time is only recorded for a fragment that has at least one run.
    if (tfdt && traf.child("trun")) {
        Fields time(tfdt, 4);
        // The version byte comes before the flags; Fields starts at 4 to pass both.
        const bool wide = tfdt.contentSize() > 0 && tfdt.content()[0] == 1;
        if (!time.has(wide ? 8 : 4))
            return false;
        timeline.noteDecodeTime(trackId, wide ? time.next64() : time.next32());
    }

    // Runs without their own data offset go on from where the previous run's data ended.
    uint64_t position = base;
    for (int n = 1;; ++n) {
        const Mp4Box trun = traf.child("trun", 0, n);
        if (!trun) {
            dataEnd = position;
            return true;
        }
        Fields fields(trun, 0);
        if (!fields.has(8))
            return false;
        const uint32_t runFlags = fields.next32() & 0xFFFFFF;
        const uint32_t count = fields.next32();
        if (runFlags & dataOffsetPresent) {
            if (!fields.has(4))
                return false;
            const int64_t offset = int32_t(fields.next32());
            // A negative offset larger than base would wrap below zero, e.g. base 100 with offset
            // -200, so the fragment is rejected.
            if (offset < 0 && uint64_t(-offset) > base)
                return false;
            position = base + uint64_t(offset);
        }
        uint32_t firstFlags = defaultFlags;
        if (runFlags & firstSampleFlagsPresent) {
            if (!fields.has(4))
                return false;
            firstFlags = fields.next32();
        }
        // Each field present for every sample adds 4 bytes; for example, duration and size both
        // present make 8. At most 16 bytes times a 32-bit count fits in 64 bits.
        uint64_t perSample = 0;
        for (uint32_t flag : {sampleDurationPresent, sampleSizePresent, sampleFlagsPresent,
                              compositionOffsetPresent})
            perSample += runFlags & flag ? 4 : 0;
        // Samples described by defaults alone must still fit the file.
        if (!fields.has(perSample * count) || count > fileSize)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t duration =
                runFlags & sampleDurationPresent ? fields.next32() : defaultDuration;
            const uint32_t size = runFlags & sampleSizePresent ? fields.next32() : defaultSize;
            // The run's first-sample flags replace the defaults only for sample 0, and only when
            // the samples carry no flags of their own.
            const uint32_t sampleFlags = runFlags & sampleFlagsPresent ? fields.next32()
                                         : i == 0                      ? firstFlags
                                                                       : defaultFlags;
            // Signed in version 1, and never past 31 bits in version 0 in practice.
            const int32_t compositionOffset =
                runFlags & compositionOffsetPresent ? int32_t(fields.next32()) : 0;
            // Guards the position addition so sample offsets cannot wrap.
            if (position > UINT64_MAX - size)
                return false;
            // A sample counts as sync when its non-sync bit is clear; i == 0 marks each run's
            // first sample.
            samples.push_back({position, size, duration, i == 0, !(sampleFlags & nonSyncSample),
                               compositionOffset});
            position += size;
        }
    }
}
