/*
 * Sends the sanitizer reports of child programs into a temporary folder and collects them.
 * environment appends log_path to any options already set, after a ':'. takeReports reads every
 * file there in name order and then deletes each one, so a report is returned only once.
 */
#include "SanitizerLog.h"

#include <QDir>
#include <QFile>

QProcessEnvironment SanitizerLog::environment(QProcessEnvironment base) const {
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString variable = QString::fromLatin1(name);
        QString options = base.value(variable);
        if (!options.isEmpty())
            options += ':';
        // Each child writes <prefix>.<pid>.
        options += "log_path=" + folder.filePath(variable.section('_', 0, 0).toLower());
        base.insert(variable, options);
    }
    return base;
}

QString SanitizerLog::takeReports() const {
    QString text;
    const QDir dir(folder.path());
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile report(dir.filePath(name));
        if (report.open(QIODevice::ReadOnly))
            text += name + ":\n" + QString::fromLocal8Bit(report.readAll()) + '\n';
        report.remove();
    }
    return text;
}
