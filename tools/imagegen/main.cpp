// Draws the program's pictures into the folder given as the only argument.
#include "Pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

// Exit status 2 means wrong usage and 1 means a folder or file error.
int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: clipwren_imagegen <images folder>\n";
        return 2;
    }
    const QDir dir(args.at(1));
    // mkpath(".") creates the folder with any missing parents and also succeeds when it already
    // exists, so reruns into the same folder work.
    if (!dir.mkpath(QStringLiteral("."))) {
        err << "cannot create " << args.at(1) << '\n';
        return 1;
    }
    for (const Pictures::Picture &picture : Pictures::all()) {
        // The first picture that fails to save ends the run; pictures written before it stay.
        if (!picture.image.save(dir.filePath(picture.fileName), "PNG")) {
            err << "cannot write " << dir.filePath(picture.fileName) << '\n';
            return 1;
        }
    }
    return 0;
}
