#pragma once

#include <QString>

// Where a picture of the user interface is loaded from: "images/NAME" below the
// working folder when that file exists, so a replaced picture still wins; the copy
// built into the program otherwise, so the window has its pictures wherever it is
// started.
class PictureFile {
public:
    static QString path(const QString &name);
};
