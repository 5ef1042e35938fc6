#pragma once

#include "InputKind.h"
#include "MusicConversion.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <optional>

// One music conversion on a worker thread, so that the window keeps answering while a
// large file is read from a cold disk. Its end is told on the thread that started it.
// Destroyed while running, it lets the conversion finish and tells nobody.
class BackgroundConversion : public QObject {
    Q_OBJECT

public:
    explicit BackgroundConversion(QObject *parent = nullptr);

    // expected: as for MusicConversion. Ignored while a conversion is running.
    void start(InputKind expected, const QString &input, const std::optional<MusicCut> &cut,
               const MusicTags &tags = {});
    bool isRunning() const { return watcher_.isRunning(); }

signals:
    void finished(const MusicConversion &conversion);

private:
    QFutureWatcher<MusicConversion> watcher_;
};
