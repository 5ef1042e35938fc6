#pragma once

#include <optional>

class QLineEdit;

// A cut point typed as minutes, seconds and milliseconds, counted in hundredths
// of a second.
class CutTime {
public:
    // Converts the three fields in order and stops at the first that is not a
    // base-10 number (empty, letters, a lone sign). No range is checked: 75
    // seconds or negative values are passed on as computed. The milliseconds
    // are truncated toward zero to hundredths (99 ms adds 9).
    static std::optional<int> read(const QLineEdit *minutes, const QLineEdit *seconds,
                                   const QLineEdit *milliseconds);
};
