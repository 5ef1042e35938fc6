#include "CutTime.h"
#include "OffscreenMain.h"

#include <QLineEdit>

class CutTimeTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void CutTimeTest::read_data() {
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("milliseconds");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("hundredths");

    QTest::newRow("zero") << "0"
                          << "0"
                          << "0" << true << 0;
    QTest::newRow("all three parts") << "1"
                                     << "30"
                                     << "50" << true << 9005;
    QTest::newRow("stop of the example") << "2"
                                         << "0"
                                         << "5" << true << 12000;
    QTest::newRow("99 ms adds 9") << "0"
                                  << "0"
                                  << "99" << true << 9;
    QTest::newRow("999 ms adds 99") << "0"
                                    << "0"
                                    << "999" << true << 99;
    QTest::newRow("seconds past 59 pass") << "0"
                                          << "75"
                                          << "0" << true << 7500;
    QTest::newRow("negative minutes pass") << "-1"
                                           << "0"
                                           << "0" << true << -6000;
    QTest::newRow("negative ms truncate toward zero") << "0"
                                                      << "0"
                                                      << "-15" << true << -1;
    QTest::newRow("explicit plus sign") << "+1"
                                        << "0"
                                        << "0" << true << 6000;
    QTest::newRow("empty minutes") << ""
                                   << "0"
                                   << "0" << false << 0;
    QTest::newRow("empty milliseconds") << "0"
                                        << "0"
                                        << "" << false << 0;
    QTest::newRow("letters") << "0"
                             << "ab"
                             << "0" << false << 0;
    QTest::newRow("hex digit") << "1a"
                               << "0"
                               << "0" << false << 0;
    QTest::newRow("lone minus") << "0"
                                << "-"
                                << "0" << false << 0;
    QTest::newRow("lone plus") << "0"
                               << "0"
                               << "+" << false << 0;
}

void CutTimeTest::read() {
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(QString, milliseconds);
    QFETCH(bool, valid);
    QFETCH(int, hundredths);

    QLineEdit min(minutes), sec(seconds), ms(milliseconds);
    const std::optional<int> result = CutTime::read(&min, &sec, &ms);
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, hundredths);
}

CLIPWREN_OFFSCREEN_MAIN(CutTimeTest)
#include "tst_cuttime.moc"
