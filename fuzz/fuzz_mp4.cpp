#include "ConvertTwice.h"
#include "Mp4Converter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    convertTwice<Mp4Converter>(data, size, {1, 4});
    return 0;
}
