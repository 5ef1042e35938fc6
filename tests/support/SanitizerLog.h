#ifndef CLIPWREN_SANITIZERLOG_H
#define CLIPWREN_SANITIZERLOG_H

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// Where the program's own helper programs, started by a test, write their sanitizer reports.
// A sanitizer's exit code can pass for the program's own (1), so a test reads the reports
// instead. Programs built without sanitizers ignore the settings and never write a report.
class SanitizerLog {
public:
    // The environment for a child: base with log_path set in ASAN_OPTIONS and UBSAN_OPTIONS.
    QProcessEnvironment
    environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // The reports written since the last call, one after the other; empty when there is none.
    QString takeReports() const;

private:
    QTemporaryDir folder;
};

#endif
