#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A fresh, empty working folder for one test case: the window reads and writes
// config.dat and loads images/ relative to it.
class WorkingFolder {
public:
    // The user's configuration folder is a fresh one too, so that no test writes into the
    // real one.
    WorkingFolder() : previous(QDir::currentPath()) {
        QVERIFY(dir.isValid());
        QVERIFY(config.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    ~WorkingFolder() {
        QDir::setCurrent(previous);
        qunsetenv("XDG_CONFIG_HOME");
    }

    // Copies the program's pictures into images/ below the folder.
    static void addPictures() {
        const QDir source(QStringLiteral(CLIPWREN_SOURCE_IMAGES));
        QVERIFY(QDir().mkdir(QStringLiteral("images")));
        const QStringList pictures = source.entryList({QStringLiteral("*.png")}, QDir::Files);
        QVERIFY(!pictures.isEmpty());
        for (const QString &name : pictures)
            QVERIFY(QFile::copy(source.filePath(name), QStringLiteral("images/") + name));
    }

private:
    QTemporaryDir dir;
    QTemporaryDir config;
    QString previous;
};
