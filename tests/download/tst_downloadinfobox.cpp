/*
 * Qt test runner for the download info box, holding one empty test.
 */
#include "DownloadInfoBox.h"

#include <QtTest>

class TestDownloadInfoBox : public QObject {
    Q_OBJECT
private slots:
    void placeholder() {}
};

QTEST_MAIN(TestDownloadInfoBox)
#include "tst_downloadinfobox.moc"
