/*
 * Turns three typed fields into hundredths of a second, or nothing when one fails to parse: 1 min
 * 2 s 345 ms gives 6234.
 */
#include "CutTime.h"

#include <QLineEdit>

std::optional<int> CutTime::read(const QLineEdit *minutes, const QLineEdit *seconds,
                                 const QLineEdit *milliseconds) {
    const QLineEdit *fields[3] = {minutes, seconds, milliseconds};
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = fields[i]->text().toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    return values[0] * 6000 + values[1] * 100 + values[2] / 10;
}
