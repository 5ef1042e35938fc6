#include "ConvertTwice.h"
#include "FlvConverter.h"
#include "MemorySource.h"

#include <cstdlib>

// Reads the audio information, then converts as the tab would.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemorySource info(data, size);
    FlvConverter reader;
    reader.readInfo(info);
    if (reader.result() != 1 && reader.result() != 5)
        std::abort();
    convertTwice<FlvConverter>(data, size, {1, 4, 5});
    return 0;
}
