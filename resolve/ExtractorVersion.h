#pragma once

#include <QDate>
#include <QString>

// What an extractor program says its version is, and what follows from it: yt-dlp's versions
// are its release dates ("2023.03.04", nightly "2024.12.06.232753"), and one a few months old
// already fails on sites that have changed since.
class ExtractorVersion {
public:
    // How the program was installed, which tells how it is updated.
    enum class Install { Apt, Pipx, Pip, Standalone };

    // Asks program once per start ("--version"); later calls answer from what it said.
    // Empty when it says nothing that reads as a version.
    static QString of(const QString &program);
    // The release date of a version; invalid when it is no date.
    static QDate dateOf(const QString &version);
    // Told by where the program lies, links followed.
    static Install installOf(const QString &canonicalPath);
    static QString updateCommand(Install install, const QString &program);
    // Whole months from date to today.
    static int monthsBetween(const QDate &date, const QDate &today);
    // For a failed lookup: "yt-dlp VERSION is N months old; sites change often" and the command
    // that updates it, when the version is older than 90 days on today; else empty.
    static QString ageNote(const QString &version, const QString &program, const QDate &today);
};
