/*
 * Checks two ways of turning typed time fields into hundredths of a second. CutTime::read reads
 * minutes, seconds and milliseconds from three line edits into an optional count. CutFields::read
 * reads a start and a stop from six such fields into a Reading that holds either a cut or a
 * refusal. Each test runs once per row of its _data table, and QFETCH pulls that row's columns in
 * the order they were added.
 */
#include "CutFields.h"
#include "CutTime.h"
#include "OffscreenMain.h"

#include <QLineEdit>

class CutTimeTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void fields_data();
    void fields();
};

void CutTimeTest::read_data() {
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("milliseconds");
    QTest::addColumn<bool>("valid");
    // The expected total counts minutes as 6000 and seconds as 100, and divides milliseconds by
    // 10. For example, 1, 30, 50 gives 6000 + 3000 + 5 = 9005.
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
    // Milliseconds lose their last digit rather than rounding, so 99 gives 9 and 999 gives 99.
    QTest::newRow("99 ms adds 9") << "0"
                                  << "0"
                                  << "99" << true << 9;
    QTest::newRow("999 ms adds 99") << "0"
                                    << "0"
                                    << "999" << true << 99;
    // No field is range-checked here: 75 seconds simply adds 7500, and a sign is accepted on any
    // part.
    QTest::newRow("seconds past 59 pass") << "0"
                                          << "75"
                                          << "0" << true << 7500;
    QTest::newRow("negative minutes pass") << "-1"
                                           << "0"
                                           << "0" << true << -6000;
    // -15 ms divides to -1.5, and truncation toward zero keeps -1 rather than -2.
    QTest::newRow("negative ms truncate toward zero") << "0"
                                                      << "0"
                                                      << "-15" << true << -1;
    QTest::newRow("explicit plus sign") << "+1"
                                        << "0"
                                        << "0" << true << 6000;
    // An empty field, a non-decimal character, or a sign with no digits makes the whole reading
    // empty.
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
    // The total is compared only when a value is expected, because dereferencing an empty optional
    // would be undefined.
    QCOMPARE(result.has_value(), valid);
    if (valid)
        QCOMPARE(*result, hundredths);
}

// Registers the enum with Qt's meta-type system, which QTest::addColumn and QFETCH need for a
// custom column type.
Q_DECLARE_METATYPE(CutFields::Refusal)

void CutTimeTest::fields_data() {
    QTest::addColumn<bool>("wanted");
    QTest::addColumn<QStringList>("texts"); // start minutes, seconds, ms, then the stop's
    QTest::addColumn<CutFields::Refusal>("refusal");
    QTest::addColumn<qint64>("start"); // -1: no cut
    QTest::addColumn<qint64>("end");

    using R = CutFields::Refusal;
    const QStringList minute = {"1", "0", "0", "2", "0", "0"};
    // When the cut is not wanted, the texts are ignored. The refusal is None and no cut is
    // produced, even for invalid input.
    QTest::newRow("not wanted") << false << minute << R::None << -1LL << -1LL;
    QTest::newRow("not wanted, whatever is typed")
        << false << QStringList{"x", "", "", "-1", "0", "0"} << R::None << -1LL << -1LL;
    QTest::newRow("one minute to two") << true << minute << R::None << 6000LL << 12000LL;
    // A stop of 10 ms truncates to 1 hundredth, which is still after a start of 0, so the cut is
    // accepted.
    QTest::newRow("from the start")
        << true << QStringList{"0", "0", "0", "0", "0", "10"} << R::None << 0LL << 1LL;
    QTest::newRow("letters") << true << QStringList{"1", "a", "0", "2", "0", "0"} << R::NotANumber
                             << -1LL << -1LL;
    QTest::newRow("empty stop field")
        << true << QStringList{"1", "0", "0", "2", "", "0"} << R::NotANumber << -1LL << -1LL;
    QTest::newRow("negative start")
        << true << QStringList{"-1", "0", "0", "2", "0", "0"} << R::Negative << -1LL << -1LL;
    QTest::newRow("negative stop")
        << true << QStringList{"0", "0", "0", "-1", "30", "0"} << R::Negative << -1LL << -1LL;
    QTest::newRow("reversed") << true << QStringList{"2", "0", "0", "1", "0", "0"} << R::Reversed
                              << -1LL << -1LL;
    // Both 5 ms and 9 ms truncate to 0 hundredths, so start and stop are both 6000. The cut is
    // refused as Reversed, because the stop must be strictly later than the start.
    QTest::newRow("stop at the start")
        << true << QStringList{"1", "0", "5", "1", "0", "9"} << R::Reversed << -1LL << -1LL;
}

// The one reading of the six fields that every tab uses; what it refuses never becomes a cut.
void CutTimeTest::fields() {
    QFETCH(bool, wanted);
    QFETCH(QStringList, texts);
    QFETCH(CutFields::Refusal, refusal);
    QFETCH(qint64, start);
    QFETCH(qint64, end);

    QWidget tab;
    // The six line edits come from the widget under test itself. Filling them through fields()
    // exercises the same path a tab uses.
    CutFields cut(&tab, CutFields::Arrangement::Stacked, "_t");
    for (int i = 0; i < 6; ++i)
        cut.fields()[size_t(i)]->setText(texts[i]);
    const CutFields::Reading reading = cut.read(wanted);
    QCOMPARE(reading.refusal, refusal);
    // A cut exists exactly when the row expects a non-negative start.
    QCOMPARE(reading.cut.has_value(), start >= 0);
    if (reading.cut) {
        QCOMPARE(qint64(reading.cut->start), start);
        QCOMPARE(qint64(reading.cut->end), end);
    }
    const QString text = CutFields::refusalText(refusal);
    // Only a Reversed refusal has its own message. NotANumber and Negative share the generic
    // number prompt.
    if (refusal == CutFields::Refusal::Reversed)
        QCOMPARE(text, QStringLiteral("The cut's stop is not after its start !"));
    else if (refusal != CutFields::Refusal::None)
        QCOMPARE(text, QStringLiteral("Enter a valid number"));
}

// The class is declared in this .cpp with Q_OBJECT, so the moc output included on the next line
// must follow it.
CLIPWREN_OFFSCREEN_MAIN(CutTimeTest)
#include "tst_cuttime.moc"
