#include "MergeLayout.h"

#include <algorithm>

namespace {
// Chunks of about half a second keep the two tracks close together in the media data, so
// that a player reading it in order finds both, with few table entries.
constexpr uint32_t chunksPerSecond = 2;
} // namespace

std::vector<ByteRange> MergeLayout::layOut(std::vector<MergedTrack> &tracks) {
    struct Pending {
        size_t track;
        size_t first;
        size_t count;
        uint64_t start; // in the track's units
    };
    std::vector<Pending> chunks;
    for (size_t t = 0; t < tracks.size(); ++t) {
        const uint32_t timescale = tracks[t].source->timescale();
        uint64_t time = 0;
        uint64_t chunkStart = 0;
        for (size_t s = 0; s < tracks[t].samples.size(); ++s) {
            if (s == 0 || (time - chunkStart) * chunksPerSecond >= timescale) {
                chunks.push_back({t, s, 0, time});
                chunkStart = time;
            }
            ++chunks.back().count;
            time += tracks[t].samples[s].duration;
        }
    }
    // In seconds; a double tells chunks half a second apart from each other for years.
    std::stable_sort(chunks.begin(), chunks.end(), [&](const Pending &a, const Pending &b) {
        return double(a.start) / tracks[a.track].source->timescale() <
               double(b.start) / tracks[b.track].source->timescale();
    });
    std::vector<ByteRange> media;
    uint64_t offset = 0;
    for (const Pending &chunk : chunks) {
        MergedTrack &track = tracks[chunk.track];
        track.chunks.push_back({offset, uint32_t(chunk.count)});
        bool joins = false;
        for (size_t s = chunk.first; s < chunk.first + chunk.count; ++s) {
            const Sample &sample = track.samples[s];
            if (joins && media.back().offset + media.back().length == sample.offset)
                media.back().length += sample.size;
            else
                media.push_back({sample.offset, sample.size});
            joins = true;
            offset += sample.size;
        }
    }
    return media;
}
