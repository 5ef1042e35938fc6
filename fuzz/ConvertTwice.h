#pragma once

#include "ConversionResult.h"
#include "CountingSink.h"
#include "MemorySource.h"
#include "MusicTags.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

// Converts the input whole and with a cut chosen by its length. Any result outside
// `allowed` is a fault, and so is output from a conversion that did not succeed.
template <class Converter>
void convertTwice(const uint8_t *data, size_t size,
                  std::initializer_list<ConversionResult> allowed) {
    const uint32_t cutStart = uint32_t(size % 400);
    const struct {
        uint32_t start, end;
        bool cut;
    } cuts[] = {{0, 0, false}, {cutStart, cutStart + 120, true}};
    for (const auto &cut : cuts) {
        MemorySource source(data, size);
        CountingSink sink;
        Converter converter;
        converter.convert(source, sink, cut.start, cut.end, cut.cut,
                          MusicTags::titled("Title", "Artist"));
        const ConversionResult result = converter.result();
        bool known = false;
        for (ConversionResult code : allowed)
            known = known || result == code;
        if (!known || (!writesMusicFile(result) && sink.written != 0))
            std::abort();
    }
}
