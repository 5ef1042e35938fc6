#pragma once

#include <QApplication>
#include <QTest>

// Like QTEST_MAIN, but the widgets never need a display, and no test tells the desktop of
// a finished download (a test that wants a session bus starts its own).
#define CLIPWREN_OFFSCREEN_MAIN(TestClass)                                                         \
    int main(int argc, char *argv[]) {                                                             \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");                                                     \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
