#include "ConvertTwice.h"
#include "MemorySource.h"
#include "Mp4Converter.h"
#include "Mp4Reach.h"

// Reaches the top-level walk with 64-bit sizes, the sample tables with co64, the edit
// list and the fragment reader. OutputUnwritable stands for audio too long for the music
// file's 32-bit fields, as the sink itself never fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using R = ConversionResult;
    convertTwice<Mp4Converter>(data, size,
                               {R::Written, R::OutputUnwritable, R::NoAac, R::NotThisFormat,
                                R::DamagedIndex, R::EmptyCut, R::CutShort, R::PartialCutShort,
                                R::Encrypted, R::SplitEdits});
    // The reach a download is judged by walks the same boxes, and the segment index too.
    MemorySource source(data, size);
    Mp4Reach::of(source).isWhole(size);
    return 0;
}
