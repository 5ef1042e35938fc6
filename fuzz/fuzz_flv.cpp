/*
 * Fuzzes FLV reading. The information read alone may only succeed or refuse the format, and
 * anything else aborts. Then the same bytes go through convertTwice with the results a download
 * may meet.
 */
#include "ConvertTwice.h"
#include "FlvConverter.h"
#include "MemorySource.h"

#include <cstdlib>

// Reads the audio information, then converts as the tab would.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemorySource info(data, size);
    FlvConverter reader;
    reader.readInfo(info);
    if (reader.result() != ConversionResult::Written &&
        reader.result() != ConversionResult::NotThisFormat)
        std::abort();
    using R = ConversionResult;
    convertTwice<FlvConverter>(data, size,
                               {R::Written, R::NoAac, R::NotThisFormat, R::EmptyCut, R::NoFlvAudio,
                                R::PartialCutShort, R::PartialFormatChange});
    return 0;
}
