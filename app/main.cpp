#include "Tolvik.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Tolvik window;
    window.show();
    return app.exec();
}
