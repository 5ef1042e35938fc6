#pragma once

#include "CutRange.h"

#include <QStringList>

// The arguments of clipwren-convert.
class CommandLine {
public:
    enum class Mode { Convert, Info, Help };

    // arguments without the program name. False, with error() set, on a usage error.
    bool parse(const QStringList &arguments);

    Mode mode() const { return mode_; }
    const QStringList &files() const { return files_; }
    bool hasCut() const { return hasCut_; }
    const CutRange &cut() const { return cut_; }
    const QString &error() const { return error_; }

    static QString usage();
    static QString help();

private:
    bool fail(const QString &error);

    Mode mode_ = Mode::Convert;
    QStringList files_;
    bool hasCut_ = false;
    CutRange cut_;
    QString error_;
};
