#pragma once

#include <cstdint>
#include <string>

// A cut given as "START-STOP", each time "MIN:SEC.MSEC" with ".MSEC" optional and
// written with three digits. Times are hundredths of a second, as on the tabs:
// min x 6000 + sec x 100 + msec / 10.
class CutRange {
public:
    // False, with error set, when the text is not of that form or a time does not
    // fit in 32 bits. Ranges are not checked otherwise: a STOP not after START
    // reaches the converter, which refuses it as on the tabs.
    bool parse(const std::string &text, std::string &error);

    uint32_t start() const { return start_; }
    uint32_t stop() const { return stop_; }

private:
    static bool parseTime(const std::string &text, uint32_t &time);

    uint32_t start_ = 0;
    uint32_t stop_ = 0;
};
