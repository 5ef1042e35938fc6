#pragma once

#include "Preferences.h"

#include <QString>

#include <optional>

// The user's last Download-tab choices, kept as three lines in "config.dat":
// "AUDIO=y|n", "DIR=" + output folder, "KEEPFLV=y|n", then the Preferences as "KEY=value"
// lines; a file of three lines reads as the default Preferences. A "config.dat" in the working
// folder stays in use; otherwise the file lives in the user's configuration folder, so
// that a program started from a menu writes nothing into the folder it starts in.
class Settings {
public:
    // What a line 1 or line 3 asks for; a line holding neither letter leaves the
    // control as it is.
    enum class Flag { Unchanged, Yes, No };

    struct Values {
        Flag music = Flag::Unchanged;
        QString outputDir;
        Flag keepVideo = Flag::Unchanged;
        Preferences preferences;
    };

    // Reads the file, or creates it with the defaults (Music, no folder, do not
    // keep) when it does not exist. Nothing is returned when the file was just
    // created, cannot be read or has fewer than three lines; failures are silent.
    static std::optional<Values> readOrCreate();

    // Replaces the file with the given state. A file that cannot be opened is
    // skipped silently.
    // It is readable by the user alone: a proxy address may hold a password.
    static void write(bool music, const QString &outputDir, bool keepVideo,
                      const Preferences &preferences = Preferences());
    // Where the file is read and written.
    static QString path();
    // folder with the separator a file name is appended after: "/" for a path from the
    // root or after a drive letter, else "\\"; an empty folder stays empty.
    static QString withSeparator(const QString &folder);
};
