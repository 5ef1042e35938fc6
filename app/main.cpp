#include "Tolvik.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Names the user's configuration folder, where the settings live.
    QApplication::setApplicationName(QStringLiteral("clipwren"));
    Tolvik window;
    // A file manager's "Open with" passes the file to convert.
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        window.openConverterFile(QFileInfo(arguments.at(1)).absoluteFilePath());
    window.show();
    return app.exec();
}
