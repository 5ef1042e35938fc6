#include "CountingSink.h"
#include "FlvConverter.h"
#include "MemorySource.h"

#include <cstdlib>

// Reads the audio information, then converts the input whole and with a cut chosen by its
// length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemorySource info(data, size);
    FlvConverter reader;
    reader.readInfo(info);
    if (reader.result() != 1 && reader.result() != 5)
        std::abort();

    const uint32_t cutStart = uint32_t(size % 400);
    const struct {
        uint32_t start, end;
        bool cut;
    } cuts[] = {{0, 0, false}, {cutStart, cutStart + 120, true}};
    for (const auto &cut : cuts) {
        MemorySource source(data, size);
        CountingSink sink;
        FlvConverter converter;
        converter.convert(source, sink, cut.start, cut.end, cut.cut, "Title", "Artist");
        const uint32_t result = converter.result();
        if (result != 1 && result != 4 && result != 5)
            std::abort();
        if (result != 1 && sink.written != 0)
            std::abort();
    }
    return 0;
}
