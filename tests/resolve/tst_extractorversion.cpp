/*
 * Tests the ExtractorVersion static functions: reading the extractor's version by running a
 * program, sorting a program path into an install kind with its update command, and deciding when
 * a version is old enough to earn a note. Each version case writes a small shell script into a
 * temporary directory that lives as long as the test object, then passes that script's path as the
 * program. The repeat-lookup case has its script append to a file on every run, so the file shows
 * how often the program ran. Age notes take the date as an argument, so the system clock does not
 * affect the results.
 */
#include "ExtractorVersion.h"

#include <QtTest>

// The extractor's version as it tells it, and what a failed lookup says of an old one.
class TestExtractorVersion : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void told_data();
    void told();
    void askedOncePerProgram();
    void install_data();
    void install();
    void ageNote_data();
    void ageNote();

private:
    QString script(const QString &name, const QByteArray &body);

    QTemporaryDir scripts;
};

Q_DECLARE_METATYPE(ExtractorVersion::Install)

void TestExtractorVersion::initTestCase() {
    // This runs before every other slot. If the directory could not be made, every script path
    // below would point nowhere, so the run stops here instead of failing row by row.
    QVERIFY(scripts.isValid());
}

// The body goes after a shell line in a file named name. The file is made executable by its owner.
// If the file cannot be opened, the result is an empty string, and of() then gets that as the
// program.
QString TestExtractorVersion::script(const QString &name, const QByteArray &body) {
    const QString path = scripts.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The leading interpreter line lets the system start the file directly as a program.
    file.write("#!/bin/sh\n" + body);
    file.close();
    // Without the owner's execute bit, starting the file fails, and every row would come back with
    // no version.
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

// The "fails" row prints a well-formed version and then exits with status 2. Its empty result
// shows that a nonzero exit discards the output, not only output that does not parse.
void TestExtractorVersion::told_data() {
    QTest::addColumn<QByteArray>("body"); // empty: no such program
    QTest::addColumn<QString>("version");

    QTest::newRow("release") << QByteArray("echo 2023.03.04\n") << "2023.03.04";
    QTest::newRow("nightly") << QByteArray("echo 2024.12.06.232753\n") << "2024.12.06.232753";
    // Only the first line counts, with surrounding spaces trimmed.
    QTest::newRow("spaces and a second line")
        << QByteArray("printf ' 2025.01.15 \\nmore\\n'\n") << "2025.01.15";
    QTest::newRow("not a version") << QByteArray("echo 'yt-dlp, the best'\n") << "";
    QTest::newRow("fails") << QByteArray("echo 2023.03.04\nexit 2\n") << "";
    QTest::newRow("no such program") << QByteArray() << "";
}

void TestExtractorVersion::told() {
    QFETCH(QByteArray, body);
    QFETCH(QString, version);
    // The data tag becomes the file name, with spaces turned into dashes, so "spaces and a second
    // line" becomes "spaces-and-a-second-line". No two rows share a path. This matters because
    // of() answers a path once, as askedOncePerProgram checks.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    // For the empty body no file is written, so the path names a file that does not exist.
    const QString program = body.isEmpty() ? scripts.filePath(name) : script(name, body);
    QCOMPARE(ExtractorVersion::of(program), version);
}

// Each run of the script appends "x" to the count file. Two matching answers with a single "x\n"
// in the file mean the second call did not start the program again.
void TestExtractorVersion::askedOncePerProgram() {
    const QString count = scripts.filePath("asked");
    const QString program =
        script("counted", "echo x >> '" + count.toUtf8() + "'\necho 2024.08.06\n");
    QCOMPARE(ExtractorVersion::of(program), QString("2024.08.06"));
    QCOMPARE(ExtractorVersion::of(program), QString("2024.08.06"));
    QFile asked(count);
    QVERIFY(asked.open(QIODevice::ReadOnly));
    QCOMPARE(asked.readAll(), QByteArray("x\n"));
}

void TestExtractorVersion::install_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<ExtractorVersion::Install>("install");
    QTest::addColumn<QString>("command");

    using I = ExtractorVersion::Install;
    // Home-based rows are built from the running user's home directory, so they match wherever the
    // test runs.
    const QString home = QDir::homePath();
    QTest::newRow("Debian's") << "/usr/bin/yt-dlp" << I::Apt
                              << "sudo apt update && sudo apt install --only-upgrade yt-dlp";
    QTest::newRow("pipx") << home + "/.local/share/pipx/venvs/yt-dlp/bin/yt-dlp" << I::Pipx
                          << "pipx upgrade yt-dlp";
    QTest::newRow("pipx, older folder")
        << home + "/.local/pipx/venvs/yt-dlp/bin/yt-dlp" << I::Pipx << "pipx upgrade yt-dlp";
    QTest::newRow("pip for the user")
        << home + "/.local/bin/yt-dlp" << I::Pip << "pip install -U yt-dlp";
    QTest::newRow("pip for the system")
        << "/usr/local/bin/yt-dlp" << I::Pip << "pip install -U yt-dlp";
    // The standalone command is the given path followed by -U. That is why updateCommand needs the
    // path as well as the kind.
    QTest::newRow("release binary")
        << "/opt/tools/yt-dlp" << I::Standalone << "/opt/tools/yt-dlp -U";
}

void TestExtractorVersion::install() {
    QFETCH(QString, path);
    QFETCH(ExtractorVersion::Install, install);
    QFETCH(QString, command);
    QCOMPARE(ExtractorVersion::installOf(path), install);
    QCOMPARE(ExtractorVersion::updateCommand(install, path), command);
}

// Age is counted in whole months from the version's day to today. A day short of four whole months
// gives 3. Ninety days gives no note. Ninety-one days, still short of three whole months, gives a
// note saying 2.
void TestExtractorVersion::ageNote_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("note");

    const QString old = "yt-dlp 2023.03.04 is %1 months old; sites change often. Update it: "
                        "sudo apt update && sudo apt install --only-upgrade yt-dlp";
    QTest::newRow("Debian 12's, in late 2026")
        << "2023.03.04" << QDate(2026, 12, 14) << old.arg(45);
    QTest::newRow("a day short of a whole month")
        << "2023.03.04" << QDate(2023, 7, 3) << old.arg(3);
    QTest::newRow("90 days is not old yet") << "2023.03.04" << QDate(2023, 6, 2) << "";
    QTest::newRow("91 days is") << "2023.03.04" << QDate(2023, 6, 3) << old.arg(2);
    // In a nightly version, only the date at the front is read. Thirteen days old is not old.
    QTest::newRow("nightly, recent") << "2026.12.01.101010" << QDate(2026, 12, 14) << "";
    QTest::newRow("no version") << "" << QDate(2026, 12, 14) << "";
}

void TestExtractorVersion::ageNote() {
    QFETCH(QString, version);
    QFETCH(QDate, today);
    QFETCH(QString, note);
    // The fixed system path selects the install kind whose update command the expected note ends
    // with.
    QCOMPARE(ExtractorVersion::ageNote(version, "/usr/bin/yt-dlp", today), note);
}

QTEST_GUILESS_MAIN(TestExtractorVersion)
#include "tst_extractorversion.moc"
