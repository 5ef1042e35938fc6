/*
 * Runs one MusicConversion on a pool thread and hands the finished object back through the
 * watcher's finished signal. That signal reaches this object on the thread it lives on.
 */
#include "BackgroundConversion.h"

#include "MediaPath.h"

#include <QtConcurrent/QtConcurrentRun>

BackgroundConversion::BackgroundConversion(QObject *parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcher<MusicConversion>::finished, this,
            [this] { emit finished(watcher_.result()); });
}

void BackgroundConversion::start(InputKind expected, const QString &input,
                                 const std::optional<MusicCut> &cut, const MusicTags &tags) {
    // A start while a conversion runs is dropped rather than replacing the watched future.
    if (isRunning())
        return;
    // Everything the worker touches is its own copy.
    watcher_.setFuture(
        QtConcurrent::run([expected, path = MediaPath::converterPath(input), cut, tags] {
            MusicConversion conversion(expected);
            conversion.run(path, cut, tags);
            return conversion;
        }));
}
