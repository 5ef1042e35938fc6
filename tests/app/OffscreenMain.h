#pragma once

#include <QApplication>
#include <QTest>

// Like QTEST_MAIN, but the widgets never need a display.
#define CLIPWREN_OFFSCREEN_MAIN(TestClass)                                                         \
    int main(int argc, char *argv[]) {                                                             \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
