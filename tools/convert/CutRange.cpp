#include "CutRange.h"

namespace {

// Reads 1 to maxDigits decimal digits from text at position; false when there are none or
// more.
bool digits(const std::string &text, size_t &position, size_t maxDigits, uint64_t &value) {
    const size_t start = position;
    value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        if (position - start == maxDigits)
            return false;
        value = value * 10 + uint64_t(text[position] - '0');
        ++position;
    }
    return position > start;
}

} // namespace

bool CutRange::parse(const std::string &text, std::string &error) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos ||
        !parseTime(text.substr(0, dash), start_) || !parseTime(text.substr(dash + 1), stop_)) {
        error = "invalid cut \"" + text +
                "\": expected START-STOP with times MIN:SEC[.MSEC], for example 1:30.500-2:00";
        return false;
    }
    return true;
}

bool CutRange::parseTime(const std::string &text, uint32_t &time) {
    // MIN:SEC with up to nine digits each, then three millisecond digits or none, so that
    // "1:30.5" cannot be mistaken for half a second.
    size_t position = 0;
    uint64_t minutes = 0;
    uint64_t seconds = 0;
    uint64_t milliseconds = 0;
    if (!digits(text, position, 9, minutes) || position == text.size() || text[position++] != ':' ||
        !digits(text, position, 9, seconds))
        return false;
    if (position < text.size()) {
        const size_t fraction = position + 1;
        if (text[position++] != '.' || !digits(text, position, 3, milliseconds) ||
            position - fraction != 3 || position != text.size())
            return false;
    }
    const uint64_t hundredths = minutes * 6000 + seconds * 100 + milliseconds / 10;
    if (hundredths > UINT32_MAX)
        return false;
    time = uint32_t(hundredths);
    return true;
}
