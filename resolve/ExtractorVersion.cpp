/*
 * Asks an extractor program for its version with "--version", caches the answer per program for
 * the life of the process, and reads the release date out of the version. ageNote combines the
 * parts: dateOf gives the date, and only a version more than oldAfterDays old goes on. The
 * program's path, with links followed, picks an Install kind through installOf, and updateCommand
 * turns that kind into the command quoted in the note.
 */
#include "ExtractorVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

namespace {

// A Python program starts in well under this; one that takes longer tells nothing.
constexpr int answerMs = 10000;
// Compared with QDate::daysTo. A version exactly 90 days old gets no note; one 91 days old does.
constexpr int oldAfterDays = 90;

QString text(const char *source) {
    return QCoreApplication::translate("Tolvik", source);
}

// Blocks for up to answerMs. On a timeout the process is killed and reaped; a crash or non-zero
// exit also gives an empty answer.
QString ask(const QString &program) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--version")});
    if (!process.waitForFinished(answerMs)) {
        process.kill();
        process.waitForFinished();
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    // Only the first line of output counts, and it must be the version alone: "2023.03.04"
    // matches, while "v 2023.03.04 beta" does not.
    const QString first =
        QString::fromUtf8(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    static const QRegularExpression version(
        QStringLiteral("^\\s*(\\d{4}\\.\\d{1,2}\\.\\d{1,2}(?:\\.\\d+)?)\\s*$"));
    const QRegularExpressionMatch match = version.match(first);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString ExtractorVersion::of(const QString &program) {
    // Empty answers are cached too, so a program that gives no version is asked once. An empty
    // program name is never started.
    static QHash<QString, QString> told;
    const auto found = told.constFind(program);
    if (found != told.constEnd())
        return *found;
    const QString version = program.isEmpty() ? QString() : ask(program);
    told.insert(program, version);
    return version;
}

QDate ExtractorVersion::dateOf(const QString &version) {
    // "2024.12.06.232753" splits into four parts and gives 2024-12-06; a fourth part is ignored.
    // Fewer than three parts, or numbers that make no calendar date, give an invalid QDate.
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return QDate();
    return QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

ExtractorVersion::Install ExtractorVersion::installOf(const QString &canonicalPath) {
    // A pipx environment is a virtual environment whose bin may also hold python3, so it is tested
    // before the Pip rule.
    if (canonicalPath.contains(QLatin1String("/pipx/venvs/")))
        return Install::Pipx;
    if (canonicalPath.startsWith(QLatin1String("/usr/bin/")) ||
        canonicalPath.startsWith(QLatin1String("/bin/")) ||
        canonicalPath.startsWith(QLatin1String("/usr/share/")))
        return Install::Apt;
    // pip puts its scripts beside those of other Python packages, never into a folder of their
    // own: /usr/local/bin for the system, ~/.local/bin for the user, a virtual env's bin.
    if (canonicalPath.startsWith(QLatin1String("/usr/local/bin/")) ||
        canonicalPath.startsWith(QDir::homePath() + QLatin1String("/.local/bin/")) ||
        QFileInfo::exists(QFileInfo(canonicalPath).absolutePath() + QLatin1String("/python3")))
        return Install::Pip;
    return Install::Standalone;
}

QString ExtractorVersion::updateCommand(Install install, const QString &program) {
    switch (install) {
    case Install::Apt:
        return QStringLiteral("sudo apt update && sudo apt install --only-upgrade yt-dlp");
    case Install::Pipx:
        return QStringLiteral("pipx upgrade yt-dlp");
    case Install::Pip:
        return QStringLiteral("pip install -U yt-dlp");
    case Install::Standalone:
        break;
    }
    // Standalone builds update themselves: "/opt/x/yt-dlp" gives "/opt/x/yt-dlp -U".
    return program + QStringLiteral(" -U");
}

int ExtractorVersion::monthsBetween(const QDate &date, const QDate &today) {
    // Counts calendar months, then takes one back when the day of the month is not yet reached.
    // From 2024-01-31 to 2024-03-30: 2 months, minus 1 because 30 < 31, gives 1.
    int months = (today.year() - date.year()) * 12 + today.month() - date.month();
    if (today.day() < date.day())
        --months;
    return months;
}

QString ExtractorVersion::ageNote(const QString &version, const QString &program,
                                  const QDate &today) {
    const QDate date = dateOf(version);
    if (!date.isValid() || date.daysTo(today) <= oldAfterDays)
        return QString();
    // The canonical path is empty when no such file exists, such as a bare name found on PATH;
    // then the name as given is used.
    const QString canonical = QFileInfo(program).canonicalFilePath();
    return text(QT_TRANSLATE_NOOP("Tolvik",
                                  "yt-dlp %1 is %2 months old; sites change often. Update it: %3"))
        .arg(version, QString::number(monthsBetween(date, today)),
             updateCommand(installOf(canonical.isEmpty() ? program : canonical), program));
}
