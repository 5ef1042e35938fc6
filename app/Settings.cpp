#include "Settings.h"

#include <QFile>
#include <QTextStream>

namespace {

const QString fileName = QStringLiteral("config.dat");

// Lines are recognised by position; the key is not compared, only the letters
// anywhere in the line, in either case.
Settings::Flag flagOf(const QString &line) {
    if (line.contains(QLatin1Char('y'), Qt::CaseInsensitive))
        return Settings::Flag::Yes;
    if (line.contains(QLatin1Char('n'), Qt::CaseInsensitive))
        return Settings::Flag::No;
    return Settings::Flag::Unchanged;
}

} // namespace

std::optional<Settings::Values> Settings::readOrCreate() {
    QFile file(fileName);
    if (!file.exists()) {
        write(true, QString(), false);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    QString lines[3];
    for (QString &line : lines) {
        if (in.atEnd())
            return std::nullopt;
        line = in.readLine();
    }
    Values values;
    values.music = flagOf(lines[0]);
    values.outputDir = lines[1].mid(4);
    values.keepVideo = flagOf(lines[2]);
    return values;
}

void Settings::write(bool music, const QString &outputDir, bool keepVideo) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << (music ? "AUDIO=y" : "AUDIO=n") << '\n'
        << "DIR=" << outputDir << '\n'
        << (keepVideo ? "KEEPFLV=y" : "KEEPFLV=n");
}
