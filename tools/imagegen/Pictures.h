#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The program's pictures, drawn from vector shapes at the size they are shown.
class Pictures {
public:
    struct Picture {
        QString fileName;
        QImage image;
    };

    static QList<Picture> all();

private:
    static QImage appIcon(int size);
    static QImage banner();
    static QImage folder();
    static QImage music();
    static QImage video();
    static QImage internet();
    static QImage clearText();
    static QImage download();
    static QImage ok();
    static QImage failed();
};
