/*
 * Reads and writes the Download tab's last choices and the Preferences in the settings file.
 * path() chooses the file anew on each call. readOrCreate() parses the first three lines by
 * position and hands the rest to Preferences::fromLines(), and write() replaces the whole file.
 */
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace {

const QString fileName = QStringLiteral("config.dat");

// Lines are recognised by position; the key is not compared, only the letters
// anywhere in the line, in either case.
Settings::Flag flagOf(const QString &line) {
    // The keys "AUDIO" and "KEEPFLV" contain neither letter, so only the value decides. "AUDIO=y"
    // gives Yes, "KEEPFLV=n" gives No and "AUDIO=" gives Unchanged; 'y' is tested first.
    if (line.contains(QLatin1Char('y'), Qt::CaseInsensitive))
        return Settings::Flag::Yes;
    if (line.contains(QLatin1Char('n'), Qt::CaseInsensitive))
        return Settings::Flag::No;
    return Settings::Flag::Unchanged;
}

} // namespace

QString Settings::path() {
    if (QFileInfo::exists(fileName))
        return fileName;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // When no configuration folder can be found or created, the file falls back to the working
    // folder.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fileName;
    return folder + QLatin1Char('/') + fileName;
}

QString Settings::withSeparator(const QString &folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    // "C:/Music" has its first '/' at index 2 and gets "/", "/home/me" has it at 0 and gets "/",
    // and "C:\Music", which has none, gets "\\".
    const qsizetype slash = folder.indexOf(QLatin1Char('/'));
    return folder + ((slash == 0 || slash == 2) ? QLatin1String("/") : QLatin1String("\\"));
}

std::optional<Settings::Values> Settings::readOrCreate() {
    QFile file(path());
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
    // A hand-written folder without its separator would put files beside it.
    values.outputDir = withSeparator(lines[1].mid(4));
    values.keepVideo = flagOf(lines[2]);
    QStringList more;
    while (!in.atEnd())
        more << in.readLine();
    values.preferences = Preferences::fromLines(more);
    return values;
}

void Settings::write(bool music, const QString &outputDir, bool keepVideo,
                     const Preferences &preferences) {
    QFile file(path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    // The permissions are set after opening, so a file created just now is also limited to its
    // owner.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QTextStream out(&file);
    out << (music ? "AUDIO=y" : "AUDIO=n") << '\n'
        << "DIR=" << outputDir << '\n'
        << (keepVideo ? "KEEPFLV=y" : "KEEPFLV=n");
    // Left out while they are the defaults: the file stays as older versions wrote it.
    if (preferences == Preferences())
        return;
    for (const QString &line : preferences.lines())
        out << '\n' << line;
}
