#include "Downloader.h"
#include "TestHttpServer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

using Finit = void (Downloader::*)(Downloader *, QFile *, bool, bool, bool, int, int, int, int);
using Progress = void (Downloader::*)(qint64, qint64);

const Finit finits[] = {&Downloader::dlfinit1, &Downloader::dlfinit2, &Downloader::dlfinit3,
                        &Downloader::dlfinit4, &Downloader::dlfinit5, &Downloader::dlfinit6,
                        &Downloader::dlfinit7, &Downloader::dlfinit8, &Downloader::dlfinit9,
                        &Downloader::dlfinit10};
const Progress progresses[] = {&Downloader::dlprogress1, &Downloader::dlprogress2,
                               &Downloader::dlprogress3, &Downloader::dlprogress4,
                               &Downloader::dlprogress5, &Downloader::dlprogress6,
                               &Downloader::dlprogress7, &Downloader::dlprogress8,
                               &Downloader::dlprogress9, &Downloader::dlprogress10};

struct Report {
    int signal; // N of dlfinitN
    Downloader *down;
    QFile *file;
    bool getvideo, docut, dokeepvid;
    int starttime, endtime, cstate, slot;
};

struct Step {
    int signal; // N of dlprogressN
    qint64 read, total;
};

// Everything a Downloader tells its receiver, in order, with optional reactions that run
// inside the emission like the main window's do.
struct Recorder {
    explicit Recorder(Downloader *down) {
        for (int n = 1; n <= 10; ++n) {
            QObject::connect(down, finits[n - 1], down,
                             [this, n](Downloader *d, QFile *f, bool v, bool c, bool k, int s,
                                       int e, int cs, int slot) {
                                 reports.append({n, d, f, v, c, k, s, e, cs, slot});
                                 if (onReport)
                                     onReport(reports.last());
                             });
            QObject::connect(down, progresses[n - 1], down, [this, n](qint64 r, qint64 t) {
                steps.append({n, r, t});
                if (onProgress)
                    onProgress(steps.last());
            });
        }
        QObject::connect(down, &Downloader::criticaldone, down, [this](QString title, int slot) {
            announced.append({title, slot});
            if (onAnnounce)
                onAnnounce(slot);
        });
    }
    QList<Report> reportsFor(int slot) const {
        QList<Report> out;
        for (const Report &r : reports)
            if (r.slot == slot)
                out.append(r);
        return out;
    }
    int announcementsFor(const QString &title) const {
        int count = 0;
        for (const auto &a : announced)
            count += a.first == title ? 1 : 0;
        return count;
    }

    QList<Report> reports;
    QList<Step> steps;
    QList<std::pair<QString, int>> announced;
    std::function<void(const Report &)> onReport;
    std::function<void(const Step &)> onProgress;
    std::function<void(int)> onAnnounce;
};

// A target file whose writes fail, as on a full disk.
class FullDiskFile : public QFile {
public:
    using QFile::QFile;

protected:
    qint64 writeData(const char *, qint64) override { return -1; }
};

// A target file that can be opened once only, so the restart after a redirect fails.
class OneOpenFile : public QFile {
public:
    using QFile::QFile;
    bool open(OpenMode mode) override { return opens++ == 0 && QFile::open(mode); }

private:
    int opens = 0;
};

enum class FileKind { Plain, FullDisk, OneOpen };

std::unique_ptr<QFile> makeFile(FileKind kind, const QString &path) {
    switch (kind) {
    case FileKind::FullDisk:
        return std::make_unique<FullDiskFile>(path);
    case FileKind::OneOpen:
        return std::make_unique<OneOpenFile>(path);
    case FileKind::Plain:
        break;
    }
    return std::make_unique<QFile>(path);
}

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const int waitMs = 20000;

} // namespace

Q_DECLARE_METATYPE(FileKind)

class TestDownloader : public QObject {
    Q_OBJECT

private:
    TestHttpServer server;

    // Takes the lowest `count` slots with downloads that stay busy until freed: refused URLs,
    // reported from the event loop.
    static void occupy(Downloader &down, int count, const QTemporaryDir &dir,
                       std::vector<std::unique_ptr<QFile>> &files) {
        for (int i = 0; i < count; ++i) {
            files.push_back(std::make_unique<QFile>(dir.filePath("busy" + QString::number(i))));
            QVERIFY(down.startDownload(QUrl(), files.back().get(), false, false, false, 0, 0, 0));
        }
    }

    QUrl target(const QString &where) const {
        return where.startsWith('/') ? server.url(where) : QUrl(where);
    }

private slots:
    void initTestCase() {
        QVERIFY(server.isListening());
        TestHttpResponse slow;
        slow.body = TestHttpServer::standardBody();
        slow.framing = TestHttpResponse::Framing::Close;
        slow.dripBytes = 20000;
        slow.dripIntervalMs = 40;
        server.route("/drip-nolength", slow);
    }

    // The signals and slots are the contract with the window: names, order and access.
    void metaObjectOrder() {
        const auto family = [](const char *pattern) {
            QStringList names;
            for (int n = 1; n <= 10; ++n)
                names << QString::fromLatin1(pattern).arg(n);
            return names;
        };
        const QStringList signalNames =
            family("dlfinit%1(Downloader*,QFile*,bool,bool,bool,int,int,int,int)") +
            family("dlprogress%1(qlonglong,qlonglong)") + QStringList{"criticaldone(QString,int)"};
        const QStringList privateSlots = family("cancelDownload%1()") + family("downloaddone%1()") +
                                         family("downloadwrite%1()") +
                                         family("downloadprogr%1(qlonglong,qlonglong)");
        const QMetaObject &meta = Downloader::staticMetaObject;
        QStringList actual;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            const qsizetype at = actual.size();
            if (at < signalNames.size())
                QCOMPARE(method.methodType(), QMetaMethod::Signal);
            else
                QCOMPARE(method.access(), at < signalNames.size() + privateSlots.size()
                                              ? QMetaMethod::Private
                                              : QMetaMethod::Public);
            actual << QString::fromLatin1(method.methodSignature());
        }
        QCOMPARE(actual, signalNames + privateSlots + QStringList{"cancelslot(int)"});
    }

    void outcomeInEverySlot_data() {
        QTest::addColumn<QString>("where"); // a path on the test server, or a whole URL
        QTest::addColumn<FileKind>("kind");
        QTest::addColumn<int>("started");
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("announcements");
        QTest::addColumn<bool>("kept");     // file on disk holding standardBody()
        QTest::addColumn<bool>("minusOne"); // a progress signal must carry a total of -1
        QTest::addColumn<QString>("reason");

        const auto plain = FileKind::Plain;
        QTest::newRow("200 with length")
            << "/ok" << plain << 0 << 1 << 1 << true << false << QString("");
        QTest::newRow("200 stream stage")
            << "/ok" << plain << 1 << 2 << 1 << true << false << QString("");
        QTest::newRow("200 without length")
            << "/nolength" << plain << 0 << 1 << 1 << true << false << QString("");
        QTest::newRow("200 chunked")
            << "/chunked" << plain << 1 << 2 << 1 << true << false << QString("");
        QTest::newRow("slow, without length")
            << "/drip-nolength" << plain << 0 << 1 << 1 << true << true << QString("");
        for (const char *code : {"301", "302", "303", "307"}) {
            for (const char *form : {"abs", "rel"}) {
                const QString path = QString("/%1-%2").arg(code, form);
                QTest::newRow(qPrintable("redirect " + path))
                    << path << plain << 0 << 1 << 2 << true << false << QString("");
            }
        }
        QTest::newRow("chained relative redirects")
            << "/chain/one" << plain << 1 << 2 << 5 << true << false << QString("");
        QTest::newRow("20 redirects")
            << "/hops?n=20" << plain << 0 << 1 << 21 << true << false << QString("");
        QTest::newRow("21 redirects") << "/hops?n=21" << plain << 0 << -1 << 21 << false << false
                                      << QString("too many redirects");
        QTest::newRow("redirect loop")
            << "/loop" << plain << 0 << -1 << 21 << false << false << QString("too many redirects");
        QTest::newRow("redirect without location")
            << "/nolocation" << plain << 0 << -1 << 1 << false << false
            << QString("redirect without a target");
        QTest::newRow("redirect to file:")
            << "/to-file" << plain << 0 << -1 << 1 << false << false << QString("refused scheme");
        QTest::newRow("redirect to ftp:")
            << "/to-ftp" << plain << 0 << -1 << 1 << false << false << QString("refused scheme");
        QTest::newRow("redirect to data:")
            << "/to-data" << plain << 1 << -1 << 1 << false << false << QString("refused scheme");
        QTest::newRow("404") << "/404" << plain << 0 << -1 << 1 << false << false
                             << QString("HTTP 404 Not Found");
        QTest::newRow("500") << "/500" << plain << 1 << -1 << 1 << false << false
                             << QString("HTTP 500 Internal Server Error");
        QTest::newRow("body cut short")
            << "/cut" << plain << 0 << -1 << 1 << false << false << QString("connection reset");
        QTest::newRow("connection refused") << "http://127.0.0.1:1/ok" << plain << 0 << -1 << 1
                                            << false << false << QString("connection refused");
        QTest::newRow("empty URL")
            << "" << plain << 0 << -1 << 1 << false << false << QString("refused scheme");
        for (const char *url : {"file:///etc/hostname", "ftp://127.0.0.1/ok", "data:,hello",
                                "qrc:/images/ok.png", "http:///nohost"})
            QTest::newRow(url) << url << plain << 0 << -1 << 1 << false << false
                               << QString(QString(url).startsWith("http") ? "invalid address"
                                                                          : "refused scheme");
        QTest::newRow("write fails") << "/ok" << FileKind::FullDisk << 0 << -1 << 1 << false << true
                                     << QString("write failed");
        QTest::newRow("reopen after redirect fails") << "/302-rel" << FileKind::OneOpen << 0 << -1
                                                     << 1 << false << false << QString("reopen");
    }

    // Each download is reported once, in its own slot's signal, with its context handed back,
    // and leaves the file complete or gone; the same in each of the ten slots.
    void outcomeInEverySlot() {
        QFETCH(QString, where);
        QFETCH(FileKind, kind);
        QFETCH(int, started);
        QFETCH(int, reported);
        QFETCH(int, announcements);
        QFETCH(bool, kept);
        QFETCH(bool, minusOne);
        QFETCH(QString, reason);
        const QByteArray body = TestHttpServer::standardBody();

        for (int slot = 0; slot < 10; ++slot) {
            QTemporaryDir dir;
            Downloader down;
            Recorder rec(&down);
            std::vector<std::unique_ptr<QFile>> busyFiles;
            occupy(down, slot, dir, busyFiles);
            const std::unique_ptr<QFile> file = makeFile(kind, dir.filePath("clip.mp4"));

            QVERIFY(down.startDownload(target(where), file.get(), true, false, true, 1234, 5678,
                                       started));
            QCOMPARE(rec.announced.value(slot), std::make_pair(file->fileName(), slot));
            QVERIFY2(rec.reportsFor(slot).isEmpty(), "reported inside startDownload");
            // Lower slots free up: a redirect must still keep its slot.
            for (int lower = 0; lower < slot; ++lower)
                down.freeslot(lower);

            QTRY_COMPARE_WITH_TIMEOUT(rec.reportsFor(slot).size(), 1, waitMs);
            QTest::qWait(20); // anything the old replies still deliver
            const QList<Report> reports = rec.reportsFor(slot);
            QCOMPARE(reports.size(), 1);
            const Report r = reports.first();
            QCOMPARE(r.signal, slot + 1);
            QCOMPARE(r.down, &down);
            QCOMPARE(r.file, file.get());
            QCOMPARE(r.getvideo, true);
            QCOMPARE(r.docut, false);
            QCOMPARE(r.dokeepvid, true);
            QCOMPARE(r.starttime, 1234);
            QCOMPARE(r.endtime, 5678);
            QCOMPARE(r.cstate, reported);
            if (reason == "reopen")
                QVERIFY(!down.reason(slot).isEmpty());
            else
                QCOMPARE(down.reason(slot), reason);

            // Every hop of a redirected download is announced in the slot it started in.
            QCOMPARE(rec.announcementsFor(file->fileName()), announcements);
            for (const auto &a : rec.announced)
                if (a.first == file->fileName())
                    QCOMPARE(a.second, slot);

            QCOMPARE(file->isOpen(), false);
            QCOMPARE(QFile::exists(file->fileName()), kept);
            if (kept)
                QVERIFY(contents(file->fileName()) == body);

            QList<Step> steps;
            for (const Step &s : rec.steps) {
                QVERIFY(s.signal > slot); // lower slots never transfer
                if (s.signal == slot + 1)
                    steps.append(s);
            }
            if (kept) {
                QVERIFY(!steps.isEmpty());
                QCOMPARE(steps.last().read, qint64(body.size()));
                // The reply's last word on a body of unknown length is (size, size).
                QCOMPARE(steps.last().total, qint64(body.size()));
                if (minusOne) {
                    bool seen = false;
                    for (const Step &s : steps)
                        seen = seen || (s.total == -1 && s.read < body.size());
                    QVERIFY(seen);
                }
            }
        }
    }

    void slotAllocation() {
        QTemporaryDir dir;
        Downloader down;
        Recorder rec(&down);
        std::vector<std::unique_ptr<QFile>> files;
        auto start = [&](const QString &name) {
            files.push_back(std::make_unique<QFile>(dir.filePath(name)));
            return down.startDownload(server.url("/stall"), files.back().get(), false, false, false,
                                      0, 0, 0);
        };
        for (int i = 0; i < 10; ++i)
            QVERIFY(start(QString::number(i)));
        QCOMPARE(rec.announced.size(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(rec.announced[i].second, i);

        QVERIFY(!start("eleventh"));
        QVERIFY(!QFile::exists(dir.filePath("eleventh")));
        QCOMPARE(rec.announced.size(), 10);

        // Freed slots are taken again lowest first; freeing a free slot changes nothing.
        down.freeslot(7);
        down.freeslot(1);
        down.freeslot(1);
        QVERIFY(start("a"));
        QCOMPARE(rec.announced.last().second, 1);
        QVERIFY(start("b"));
        QCOMPARE(rec.announced.last().second, 7);
        QVERIFY(!start("c"));
        QVERIFY(rec.reports.isEmpty());
    }

    void cancellationInEverySlot_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("when"); // announce, data, end
        QTest::newRow("before the request") << "/ok"
                                            << "announce";
        QTest::newRow("while data flows") << "/drip"
                                          << "data";
        QTest::newRow("stalled transfer") << "/stall"
                                          << "data";
        QTest::newRow("just before the end") << "/ok"
                                             << "end";
        QTest::newRow("refused URL pending") << "ftp://127.0.0.1/x"
                                             << "announce";
    }

    // One report with cstate 4 and the file gone; the slot stays busy until freed.
    void cancellationInEverySlot() {
        QFETCH(QString, path);
        QFETCH(QString, when);
        const qint64 size = TestHttpServer::standardBody().size();

        for (int slot = 0; slot < 10; ++slot) {
            QTemporaryDir dir;
            Downloader down;
            Recorder rec(&down);
            std::vector<std::unique_ptr<QFile>> busyFiles;
            occupy(down, slot, dir, busyFiles);
            QFile file(dir.filePath("clip.mp4"));
            const int hitsBefore = server.hits("/ok");

            if (when == "announce") {
                rec.onAnnounce = [&](int s) {
                    if (s == slot)
                        down.cancelslot(s);
                };
            } else if (when == "end") {
                // The last progress signal comes with the whole body, just before finished.
                rec.onProgress = [&, slot](const Step &s) {
                    if (s.signal == slot + 1 && s.read == size)
                        down.cancelslot(slot);
                };
            }
            QVERIFY(down.startDownload(target(path), &file, false, true, false, 5, 6, 1));
            if (when == "data") {
                QTRY_VERIFY_WITH_TIMEOUT(file.pos() >= 1000, waitMs);
                QVERIFY(rec.reportsFor(slot).isEmpty());
                down.cancelslot(slot);
            }
            QTRY_COMPARE_WITH_TIMEOUT(rec.reportsFor(slot).size(), 1, waitMs);
            rec.onProgress = nullptr;
            down.cancelslot(slot); // after the report: nothing more
            QTest::qWait(20);
            const QList<Report> reports = rec.reportsFor(slot);
            QCOMPARE(reports.size(), 1);
            QCOMPARE(reports[0].signal, slot + 1);
            QCOMPARE(reports[0].cstate, 4);
            QCOMPARE(down.reason(slot), QString("cancelled"));
            QCOMPARE(reports[0].file, &file);
            QCOMPARE(reports[0].docut, true);
            QVERIFY(!QFile::exists(file.fileName()));
            if (when == "announce")
                QCOMPARE(server.hits("/ok"), hitsBefore);

            // Still busy: the next download goes above it until the slot is freed.
            QFile other(dir.filePath("other"));
            if (slot < 9) {
                QVERIFY(down.startDownload(QUrl(), &other, false, false, false, 0, 0, 0));
                QCOMPARE(rec.announced.last().second, slot + 1);
            } else {
                QVERIFY(!down.startDownload(QUrl(), &other, false, false, false, 0, 0, 0));
            }
            down.freeslot(slot);
            QFile again(dir.filePath("again"));
            QVERIFY(down.startDownload(QUrl(), &again, false, false, false, 0, 0, 0));
            QCOMPARE(rec.announced.last().second, slot);
        }
    }

    void stalledTransferTimesOutInEverySlot() {
        for (int slot = 0; slot < 10; ++slot) {
            QTemporaryDir dir;
            Downloader down;
            down.setTransferTimeout(300);
            Recorder rec(&down);
            std::vector<std::unique_ptr<QFile>> busyFiles;
            occupy(down, slot, dir, busyFiles);
            QFile file(dir.filePath("clip.mp4"));
            QVERIFY(down.startDownload(server.url("/stall"), &file, false, false, false, 0, 0, 0));
            QTRY_COMPARE_WITH_TIMEOUT(rec.reportsFor(slot).size(), 1, waitMs);
            QCOMPARE(rec.reportsFor(slot)[0].cstate, -1);
            QCOMPARE(rec.reportsFor(slot)[0].signal, slot + 1);
            QVERIFY(!QFile::exists(file.fileName()));
        }
    }

    // The receiver frees the slot and starts the next stage from inside the report, as the
    // main window does; the next stage takes the freed slot.
    void nextStageFromInsideTheReport() {
        QTemporaryDir dir;
        Downloader down;
        Recorder rec(&down);
        QFile page(dir.filePath("data.txt"));
        QFile stream(dir.filePath("clip.mp4"));
        rec.onReport = [&](const Report &r) {
            if (r.cstate == 1) {
                down.freeslot(r.slot);
                QVERIFY(down.startDownload(server.url("/302-rel"), &stream, r.getvideo, r.docut,
                                           r.dokeepvid, r.starttime, r.endtime, 1));
            }
        };
        QVERIFY(down.startDownload(server.url("/chunked"), &page, true, true, true, 1, 2, 0));
        QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 2, waitMs);
        QCOMPARE(rec.reports[1].cstate, 2);
        QCOMPARE(rec.reports[1].slot, 0);
        QCOMPARE(rec.reports[1].file, &stream);
        QVERIFY(contents(stream.fileName()) == TestHttpServer::standardBody());
    }

    void destroyedWhileTransferring() {
        QTemporaryDir dir;
        QFile file(dir.filePath("clip.mp4"));
        auto down = std::make_unique<Downloader>();
        QSignalSpy spy(down.get(), &Downloader::dlfinit1);
        QVERIFY(spy.isValid());
        QVERIFY(down->startDownload(server.url("/stall"), &file, false, false, false, 0, 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(file.pos() >= 1000, waitMs);
        down.reset();
        QTest::qWait(20);
        QCOMPARE(spy.size(), 0);
        // The partial file must not pass for a finished download.
        QVERIFY(!file.exists());
    }

    void redirectPolicy_data() {
        QTest::addColumn<QUrl>("from");
        QTest::addColumn<QUrl>("to");
        QTest::addColumn<bool>("allowed");
        const QUrl http("http://a.example/x"), https("https://a.example/x");
        QTest::newRow("http to https") << http << QUrl("https://b.example/") << true;
        QTest::newRow("https to https") << https << QUrl("https://b.example/") << true;
        QTest::newRow("http to http") << http << QUrl("http://b.example/") << true;
        QTest::newRow("https to http") << https << QUrl("http://b.example/") << false;
        QTest::newRow("https to HTTP") << https << QUrl("HTTP://b.example/") << false;
        QTest::newRow("to file") << http << QUrl("file:///etc/passwd") << false;
        QTest::newRow("to ftp") << https << QUrl("ftp://b.example/") << false;
        QTest::newRow("to empty") << http << QUrl() << false;
    }

    void redirectPolicy() {
        QFETCH(QUrl, from);
        QFETCH(QUrl, to);
        QFETCH(bool, allowed);
        QCOMPARE(Downloader::mayRedirect(from, to), allowed);
    }
};

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
