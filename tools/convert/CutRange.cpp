#include "CutRange.h"

#include <QRegularExpression>

bool CutRange::parse(const QString &text, QString &error) {
    const QStringList times = text.split(QLatin1Char('-'));
    if (times.size() != 2 || !parseTime(times.at(0), start_) || !parseTime(times.at(1), stop_)) {
        error = QStringLiteral("invalid cut \"%1\": expected START-STOP with times "
                               "MIN:SEC[.MSEC], for example 1:30.500-2:00")
                    .arg(text);
        return false;
    }
    return true;
}

bool CutRange::parseTime(const QString &text, uint32_t &time) {
    // Three millisecond digits, so that "1:30.5" cannot be mistaken for half a second.
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,9}):([0-9]{1,9})(?:\\.([0-9]{3}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    const uint64_t hundredths = match.captured(1).toULongLong() * 6000 +
                                match.captured(2).toULongLong() * 100 +
                                match.captured(3).toULongLong() / 10;
    if (hundredths > UINT32_MAX)
        return false;
    time = uint32_t(hundredths);
    return true;
}
