#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A fresh, empty working folder for one test case: the window reads and writes
// config.dat and loads images/ relative to it.
class WorkingFolder {
public:
    WorkingFolder() : previous(QDir::currentPath()) {
        QVERIFY(dir.isValid());
        QVERIFY(QDir::setCurrent(dir.path()));
    }
    ~WorkingFolder() { QDir::setCurrent(previous); }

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
    QString previous;
};
