#include "CountingSink.h"
#include "MemorySource.h"
#include "Mp4Converter.h"

#include <cstdlib>

// Converts the input whole and with a cut chosen by its length. A rejected input must not
// have produced any output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint32_t cutStart = uint32_t(size % 400);
    const struct {
        uint32_t start, end;
        bool cut;
    } cuts[] = {{0, 0, false}, {cutStart, cutStart + 120, true}};
    for (const auto &cut : cuts) {
        MemorySource source(data, size);
        CountingSink sink;
        Mp4Converter converter;
        converter.convert(source, sink, cut.start, cut.end, cut.cut, "Title", "Artist");
        if (converter.result() != 1 && converter.result() != 4)
            std::abort();
        if (converter.result() == 4 && sink.written != 0)
            std::abort();
    }
    return 0;
}
