#include "ContentRange.h"
#include "Downloader.h"
#include "RetryPlan.h"
#include "TestHttpServer.h"

#include <QElapsedTimer>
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

struct Retry {
    int slot, attempt, pauseMs;
    QString reason;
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
        QObject::connect(down, &Downloader::retrying, down,
                         [this, down](int slot, int attempt, int pauseMs) {
                             retries.append({slot, attempt, pauseMs, down->reason(slot)});
                             if (onRetry)
                                 onRetry(retries.last());
                         });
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
    QList<Retry> retries;
    std::function<void(const Report &)> onReport;
    std::function<void(const Retry &)> onRetry;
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

// Short pauses, so that retries do not hold the tests up.
void shortPauses(Downloader &down) {
    down.setRetryPauses(5, 200);
}

// Names in dir, links included.
QStringList entries(const QTemporaryDir &dir) {
    return QDir(dir.path())
        .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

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

    // Routes that fail their first answer in some way and then behave, counted afresh.
    void installFlakyRoutes() {
        const QByteArray body = TestHttpServer::standardBody();
        for (int status : {503, 408, 429}) {
            auto calls = std::make_shared<int>(0);
            server.route("/flaky" + QByteArray::number(status),
                         [calls, status, body](const TestHttpRequest &) {
                             TestHttpResponse response;
                             response.body = body;
                             if ((*calls)++ == 0)
                                 response.status = status;
                             return response;
                         });
        }
        TestHttpResponse always;
        always.status = 503;
        server.route("/always503", always);

        // The first answer stops after 100 000 bytes; then a server that takes ranges, one that
        // does not, and one that says it does but sends everything again.
        const auto cutFirst = [body](bool announcesRanges, bool takesRanges) {
            auto calls = std::make_shared<int>(0);
            return [=](const TestHttpRequest &request) {
                TestHttpResponse response;
                if (takesRanges)
                    response = TestHttpServer::ranged(body, request);
                else
                    response.body = body;
                if (announcesRanges && !takesRanges)
                    response.headers = {{"Accept-Ranges", "bytes"}};
                if ((*calls)++ == 0)
                    response.closeAfter = 100000;
                return response;
            };
        };
        server.route("/cut-ranged", cutFirst(true, true));
        server.route("/cut-once", cutFirst(false, false));
        server.route("/cut-then-whole", cutFirst(true, false));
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
            family("dlprogress%1(qlonglong,qlonglong)") +
            QStringList{"criticaldone(QString,int)", "retrying(int,int,int)"};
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
        // Truncations: retried, then one failure, with nothing left on disk.
        QTest::newRow("body cut short")
            << "/cut" << plain << 0 << -1 << 1 << false << false << QString("cut short");
        QTest::newRow("chunked body without its end")
            << "/chunked-cut" << plain << 0 << -1 << 1 << false << false << QString("cut short");
        QTest::newRow("206 of a part to a plain request")
            << "/partial" << plain << 0 << -1 << 1 << false << false << QString("partial answer");
        QTest::newRow("206 of the whole to a plain request")
            << "/whole206" << plain << 1 << 2 << 1 << true << false << QString();
        QTest::newRow("server taking ranges")
            << "/ranged" << plain << 0 << 1 << 1 << true << false << QString();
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
        // The redirect's body is never written, so the file is not opened again.
        QTest::newRow("redirect opens the file once")
            << "/302-rel" << FileKind::OneOpen << 0 << 1 << 2 << true << false << QString();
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
            shortPauses(down);
            Recorder rec(&down);
            std::vector<std::unique_ptr<QFile>> busyFiles;
            occupy(down, slot, dir, busyFiles);
            const QString finalName = dir.filePath("clip.mp4");
            const std::unique_ptr<QFile> file = makeFile(kind, finalName);

            QVERIFY(down.startDownload(target(where), file.get(), true, false, true, 1234, 5678,
                                       started));
            QCOMPARE(rec.announced.value(slot), std::make_pair(finalName, slot));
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
            QCOMPARE(down.reason(slot), reason);

            // Every hop of a redirected download is announced in the slot it started in.
            QCOMPARE(rec.announcementsFor(finalName), announcements);
            for (const auto &a : rec.announced)
                if (a.first == finalName)
                    QCOMPARE(a.second, slot);

            // Complete under its final name, or nothing at all.
            QCOMPARE(file->isOpen(), false);
            QCOMPARE(QFile::exists(finalName), kept);
            QVERIFY(!QFile::exists(finalName + ".part"));
            if (kept) {
                QCOMPARE(file->fileName(), finalName);
                QVERIFY(contents(finalName) == body);
            }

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
            const QString finalName = dir.filePath("clip.mp4");
            QFile file(finalName);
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
            QVERIFY(!QFile::exists(finalName));
            QVERIFY(!QFile::exists(finalName + ".part"));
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
            down.setTransferTimeout(200);
            shortPauses(down);
            Recorder rec(&down);
            std::vector<std::unique_ptr<QFile>> busyFiles;
            occupy(down, slot, dir, busyFiles);
            const int hitsBefore = server.hits("/stall");
            QFile file(dir.filePath("clip.mp4"));
            QVERIFY(down.startDownload(server.url("/stall"), &file, false, false, false, 0, 0, 0));
            QTRY_COMPARE_WITH_TIMEOUT(rec.reportsFor(slot).size(), 1, waitMs);
            QCOMPARE(rec.reportsFor(slot)[0].cstate, -1);
            QCOMPARE(rec.reportsFor(slot)[0].signal, slot + 1);
            QCOMPARE(down.reason(slot), QString("timed out"));
            // Tried again three times, in the same slot.
            QCOMPARE(server.hits("/stall") - hitsBefore, 4);
            QCOMPARE(rec.retries.size(), 3);
            for (const Retry &r : rec.retries)
                QCOMPARE(r.slot, slot);
            QCOMPARE(entries(dir), QStringList());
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
        QCOMPARE(entries(dir), QStringList());
    }

    // More than six downloads from one host transfer at the same time: every request reaches
    // the server before any body is complete.
    void tenAtOnceFromOneHost() {
        QTemporaryDir dir;
        Downloader down;
        Recorder rec(&down);
        std::vector<std::unique_ptr<QFile>> files;
        const int before = server.hits("/slow");
        for (int i = 0; i < 10; ++i) {
            files.push_back(std::make_unique<QFile>(dir.filePath(QString("clip%1.mp4").arg(i))));
            QVERIFY(down.startDownload(server.url("/slow"), files.back().get(), false, false, false,
                                       0, 0, 0));
        }
        QTRY_COMPARE_WITH_TIMEOUT(server.hits("/slow") - before, 10, waitMs);
        QVERIFY2(rec.reports.isEmpty(), "a download ended before all had started");
        QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 10, waitMs);
        for (const Report &r : rec.reports) {
            QCOMPARE(r.cstate, 1);
            QVERIFY(contents(r.file->fileName()) == TestHttpServer::standardBody());
        }
    }

    void retriesInEverySlot_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("reported");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QByteArray>("lastRange"); // Range header of the last request
        QTest::addColumn<QString>("reason");
        QTest::newRow("503 once") << QByteArray("/flaky503") << 1 << 2 << QByteArray() << QString();
        QTest::newRow("408 once") << QByteArray("/flaky408") << 1 << 2 << QByteArray() << QString();
        QTest::newRow("429 once") << QByteArray("/flaky429") << 1 << 2 << QByteArray() << QString();
        QTest::newRow("503 always") << QByteArray("/always503") << -1 << 4 << QByteArray()
                                    << QString("HTTP 503 Service Unavailable");
        QTest::newRow("404 is not retried")
            << QByteArray("/404") << -1 << 1 << QByteArray() << QString("HTTP 404 Not Found");
        QTest::newRow("cut, resumed by range")
            << QByteArray("/cut-ranged") << 1 << 2 << QByteArray("bytes=100000-") << QString();
        QTest::newRow("cut, no ranges: from the start")
            << QByteArray("/cut-once") << 1 << 2 << QByteArray() << QString();
        QTest::newRow("range ignored: from the start")
            << QByteArray("/cut-then-whole") << 1 << 2 << QByteArray("bytes=100000-") << QString();
        QTest::newRow("cut every time")
            << QByteArray("/cut") << -1 << 4 << QByteArray() << QString("cut short");
        QTest::newRow("206 of a part is not retried")
            << QByteArray("/partial") << -1 << 1 << QByteArray() << QString("partial answer");
    }

    // Up to three more tries in the same slot, resumed where the server allows it; the file
    // ends complete or gone.
    void retriesInEverySlot() {
        QFETCH(QByteArray, path);
        QFETCH(int, reported);
        QFETCH(int, requests);
        QFETCH(QByteArray, lastRange);
        QFETCH(QString, reason);
        const QByteArray body = TestHttpServer::standardBody();

        for (int slot = 0; slot < 10; ++slot) {
            installFlakyRoutes();
            const int before = int(server.requests().size());
            QTemporaryDir dir;
            Downloader down;
            shortPauses(down);
            Recorder rec(&down);
            std::vector<std::unique_ptr<QFile>> busyFiles;
            occupy(down, slot, dir, busyFiles);
            const QString finalName = dir.filePath("clip.mp4");
            QFile file(finalName);
            QVERIFY(down.startDownload(server.url(path), &file, false, false, false, 0, 0, 0));
            QTRY_COMPARE_WITH_TIMEOUT(rec.reportsFor(slot).size(), 1, waitMs);
            QTest::qWait(20);
            QCOMPARE(rec.reportsFor(slot).size(), 1);
            QCOMPARE(rec.reportsFor(slot)[0].cstate, reported);
            QCOMPARE(down.reason(slot), reason);

            QList<TestHttpRequest> sent;
            for (qsizetype i = before; i < server.requests().size(); ++i)
                if (server.requests()[i].path == path)
                    sent.append(server.requests()[i]);
            // When a connection drops, the manager may send the same request again by itself
            // before the failure reaches us: the server can see more than our attempts.
            if (path.startsWith("/cut"))
                QVERIFY(sent.size() >= requests);
            else
                QCOMPARE(sent.size(), requests);
            QCOMPARE(sent.first().header("Range"), QByteArray());
            QCOMPARE(sent.last().header("Range"), lastRange);
            QCOMPARE(rec.retries.size(), requests - 1);
            for (int i = 0; i < rec.retries.size(); ++i) {
                QCOMPARE(rec.retries[i].slot, slot);
                QCOMPARE(rec.retries[i].attempt, i + 1);
                QVERIFY(!rec.retries[i].reason.isEmpty());
            }
            QCOMPARE(QFile::exists(finalName), reported == 1);
            QVERIFY(!QFile::exists(finalName + ".part"));
            if (reported == 1) {
                QVERIFY(contents(finalName) == body);
                // The entry's progress counts the whole file, also across a resumed attempt.
                QList<Step> steps;
                for (const Step &st : rec.steps)
                    if (st.signal == slot + 1)
                        steps.append(st);
                QCOMPARE(steps.last().read, qint64(body.size()));
                QCOMPARE(steps.last().total, qint64(body.size()));
            }
        }
    }

    void retryAfter_data() {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("pauseMs");
        const QByteArray inAnHour = QLocale::c()
                                        .toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                                                  "ddd, dd MMM yyyy HH:mm:ss 'GMT'")
                                        .toLatin1();
        QTest::newRow("seconds") << QByteArray("1") << 1000;
        QTest::newRow("beyond the longest pause") << QByteArray("3600") << 1500;
        QTest::newRow("date beyond the longest pause") << inAnHour << 1500;
        QTest::newRow("not understood") << QByteArray("soon") << 5;
    }

    // Retry-After sets the pause, within the longest; a cancel during the pause ends the
    // download at once.
    void retryAfter() {
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, pauseMs);
        TestHttpResponse busy;
        busy.status = 503;
        busy.headers = {{"Retry-After", retryAfter}};
        server.route("/busy", busy);
        const int before = server.hits("/busy");

        QTemporaryDir dir;
        Downloader down;
        down.setRetryPauses(5, 1500);
        Recorder rec(&down);
        QFile file(dir.filePath("clip.mp4"));
        rec.onRetry = [&](const Retry &r) {
            if (r.pauseMs > 100)
                down.cancelslot(r.slot);
        };
        QVERIFY(down.startDownload(server.url("/busy"), &file, false, false, false, 0, 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(!rec.retries.isEmpty(), waitMs);
        QCOMPARE(rec.retries[0].pauseMs, pauseMs);
        QCOMPARE(rec.retries[0].reason, QString("HTTP 503 Service Unavailable"));
        if (pauseMs > 100) {
            // Cancelled inside the retry signal: reported before it returned.
            QCOMPARE(rec.reports.size(), 1);
            QCOMPARE(rec.reports[0].cstate, 4);
            QCOMPARE(down.reason(0), QString("cancelled"));
            QTest::qWait(200);
            QCOMPARE(server.hits("/busy") - before, 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 1, waitMs);
            QCOMPARE(rec.reports[0].cstate, -1);
            QCOMPARE(server.hits("/busy") - before, 4);
        }
        QCOMPARE(rec.reports.size(), 1);
        QCOMPARE(entries(dir), QStringList());
    }

    void retryAfterIsWaited() {
        int calls = 0;
        QElapsedTimer clock;
        qint64 secondAt = 0;
        server.route("/busy-once", [&](const TestHttpRequest &) {
            if (calls++ == 0) {
                clock.start();
                TestHttpResponse busy;
                busy.status = 429;
                busy.headers = {{"Retry-After", "1"}};
                return busy;
            }
            secondAt = clock.elapsed();
            TestHttpResponse ok;
            ok.body = "fine";
            return ok;
        });
        QTemporaryDir dir;
        Downloader down;
        shortPauses(down);
        down.setRetryPauses(5, 30000);
        Recorder rec(&down);
        QFile file(dir.filePath("clip.mp4"));
        QVERIFY(down.startDownload(server.url("/busy-once"), &file, false, false, false, 0, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 1, waitMs);
        QCOMPARE(rec.reports[0].cstate, 1);
        QCOMPARE(calls, 2);
        QVERIFY2(secondAt >= 950, qPrintable(QString::number(secondAt)));
    }

    // A stream that keeps dripping, too slowly, fails like a stall.
    void dripFailsAsTooSlow() {
        TestHttpResponse drip;
        drip.body = TestHttpServer::standardBody();
        drip.dripBytes = 10;
        drip.dripIntervalMs = 40;
        server.route("/crawl", drip);
        QTemporaryDir dir;
        Downloader down;
        down.setTransferTimeout(400);
        shortPauses(down);
        Recorder rec(&down);
        QFile file(dir.filePath("clip.mp4"));
        QVERIFY(down.startDownload(server.url("/crawl"), &file, false, false, false, 0, 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 1, waitMs);
        QCOMPARE(rec.reports[0].cstate, -1);
        QCOMPARE(down.reason(0), QString("too slow"));
        QCOMPARE(rec.retries.size(), 3);
        QCOMPARE(entries(dir), QStringList());
    }

    void finalName_data() {
        QTest::addColumn<QString>("meanwhile"); // what appears while the download runs
        QTest::addColumn<QString>("expected");  // the name the download ends under
        QTest::newRow("nothing") << ""
                                 << "clip.mp4";
        QTest::newRow("a file under the name") << "file"
                                               << "clip(1).mp4";
        QTest::newRow("a dangling link under the name") << "link"
                                                        << "clip(1).mp4";
        QTest::newRow("and another download's part file") << "file+part"
                                                          << "clip(2).mp4";
    }

    // Written to NAME.part, renamed when complete, never over anything that has the name.
    void finalName() {
        QFETCH(QString, meanwhile);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString finalName = dir.filePath("clip.mp4");
        const QString linkTarget = elsewhere.filePath("target");
        Downloader down;
        Recorder rec(&down);
        QFile file(finalName);
        QVERIFY(down.startDownload(server.url("/slow"), &file, true, false, false, 0, 0, 1));
        QCOMPARE(file.fileName(), finalName + ".part");
        QTRY_VERIFY_WITH_TIMEOUT(file.pos() > 0, waitMs);
        QVERIFY(rec.reports.isEmpty());
        QCOMPARE(entries(dir), QStringList{"clip.mp4.part"});

        if (meanwhile.startsWith("file")) {
            QFile other(finalName);
            QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            other.write("someone else's");
        }
        if (meanwhile == "link")
            QVERIFY(QFile::link(linkTarget, finalName));
        if (meanwhile.endsWith("part")) {
            QFile other(dir.filePath("clip(1).mp4.part"));
            QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        }

        QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 1, waitMs);
        QCOMPARE(rec.reports[0].cstate, 2);
        QCOMPARE(file.fileName(), dir.filePath(expected));
        QVERIFY(contents(dir.filePath(expected)) == TestHttpServer::standardBody());
        QVERIFY(!QFile::exists(finalName + ".part"));
        if (meanwhile.startsWith("file"))
            QCOMPARE(contents(finalName), QByteArray("someone else's"));
        if (meanwhile == "link") {
            QCOMPARE(QFileInfo(finalName).symLinkTarget(), linkTarget);
            QVERIFY(!QFileInfo::exists(linkTarget));
        }
    }

    void partFileTaken_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a part file left over") << "leftover"
                                               << "name taken";
        QTest::newRow("a dangling link as part file") << "dangling"
                                                      << "name taken";
        QTest::newRow("a link to a file as part file") << "link"
                                                       << "name taken";
        QTest::newRow("a name too long for its part file") << "long"
                                                           << "name too long";
    }

    // The part file is created new: never over a file, never through a link.
    void partFileTaken() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString linkTarget = elsewhere.filePath("target");
        QString finalName = dir.filePath("clip.mp4");
        if (kind == "leftover") {
            QFile old(finalName + ".part");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(linkTarget, finalName + ".part"));
        } else if (kind == "link") {
            QFile target(linkTarget);
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.write("precious");
            target.close();
            QVERIFY(QFile::link(linkTarget, finalName + ".part"));
        } else {
            finalName = dir.filePath(QString(252, 'x'));
        }
        const QStringList before = entries(dir);
        const int hits = server.hits("/ok");

        Downloader down;
        Recorder rec(&down);
        QFile file(finalName);
        QVERIFY(down.startDownload(server.url("/ok"), &file, false, false, false, 0, 0, 0));
        QVERIFY(rec.reports.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 1, waitMs);
        QCOMPARE(rec.reports[0].cstate, -1);
        QCOMPARE(down.reason(0), reason);
        QCOMPARE(server.hits("/ok"), hits);
        // The file object names nothing a receiver could remove by mistake.
        QCOMPARE(file.fileName(), QString());
        QCOMPARE(entries(dir), before);
        if (kind == "leftover")
            QCOMPARE(contents(finalName + ".part"), QByteArray("old"));
        if (kind == "dangling")
            QVERIFY(!QFileInfo::exists(linkTarget));
        if (kind == "link")
            QCOMPARE(contents(linkTarget), QByteArray("precious"));
    }

    // A caller that deletes its file while the download runs gets one report without a file,
    // and no part file stays behind.
    void fileDeletedWhileTransferring() {
        QTemporaryDir dir;
        Downloader down;
        Recorder rec(&down);
        auto *file = new QFile(dir.filePath("clip.mp4"));
        QVERIFY(down.startDownload(server.url("/drip"), file, false, false, false, 0, 0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(file->pos() > 0, waitMs);
        delete file;
        QTRY_COMPARE_WITH_TIMEOUT(rec.reports.size(), 1, waitMs);
        QTest::qWait(50);
        QCOMPARE(rec.reports.size(), 1);
        QCOMPARE(rec.reports[0].file, nullptr);
        QCOMPARE(rec.reports[0].cstate, -1);
        QCOMPARE(down.reason(0), QString("file closed"));
        QCOMPARE(entries(dir), QStringList());
    }

    void contentRange_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << QByteArray("bytes 0-9/10") << true << 0LL << 9LL << 10LL << true;
        QTest::newRow("rest") << QByteArray("bytes 5-9/10") << true << 5LL << 9LL << 10LL << false;
        QTest::newRow("short of the end")
            << QByteArray("bytes 0-8/10") << true << 0LL << 8LL << 10LL << false;
        QTest::newRow("unknown total")
            << QByteArray("bytes 0-9/*") << true << 0LL << 9LL << -1LL << false;
        QTest::newRow("case and spaces")
            << QByteArray(" Bytes 0-9/10 ") << true << 0LL << 9LL << 10LL << true;
        QTest::newRow("last before first")
            << QByteArray("bytes 9-0/10") << false << 0LL << 0LL << 0LL << false;
        QTest::newRow("beyond the total")
            << QByteArray("bytes 0-10/10") << false << 0LL << 0LL << 0LL << false;
        QTest::newRow("negative") << QByteArray("bytes -1-9/10") << false << 0LL << 0LL << 0LL
                                  << false;
        QTest::newRow("unsatisfied")
            << QByteArray("bytes */10") << false << 0LL << 0LL << 0LL << false;
        QTest::newRow("other unit")
            << QByteArray("items 0-9/10") << false << 0LL << 0LL << 0LL << false;
        QTest::newRow("overflow") << QByteArray("bytes 0-99999999999999999999/*") << false << 0LL
                                  << 0LL << 0LL << false;
        QTest::newRow("empty") << QByteArray() << false << 0LL << 0LL << 0LL << false;
    }

    void contentRange() {
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        const auto range = ContentRange::parse(value);
        QCOMPARE(range.has_value(), valid);
        if (!valid)
            return;
        QTEST(range->first, "first");
        QTEST(range->last, "last");
        QTEST(range->total, "total");
        QTEST(range->isWhole(), "whole");
    }

    void retryPlan_data() {
        QTest::addColumn<int>("retriesDone");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("pauseMs");
        const QDateTime now = QDateTime::fromString("2026-01-02T03:04:05Z", Qt::ISODate);
        QTest::newRow("first") << 0 << QByteArray() << 1000;
        QTest::newRow("second") << 1 << QByteArray() << 2000;
        QTest::newRow("third") << 2 << QByteArray() << 4000;
        QTest::newRow("asked for longer") << 0 << QByteArray("5") << 5000;
        QTest::newRow("asked for shorter") << 2 << QByteArray("1") << 4000;
        QTest::newRow("asked for too long") << 0 << QByteArray("100") << 30000;
        QTest::newRow("asked for ages") << 0 << QByteArray("99999999999999999999") << 1000;
        QTest::newRow("negative") << 0 << QByteArray("-3") << 1000;
        QTest::newRow("words") << 0 << QByteArray("later") << 1000;
        QTest::newRow("date in 10 s") << 0 << QByteArray("Fri, 02 Jan 2026 03:04:15 GMT") << 10000;
        QTest::newRow("date past") << 1 << QByteArray("Fri, 02 Jan 2026 03:00:00 GMT") << 2000;
    }

    void retryPlan() {
        QFETCH(int, retriesDone);
        QFETCH(QByteArray, retryAfter);
        const QDateTime now = QDateTime::fromString("2026-01-02T03:04:05Z", Qt::ISODate);
        QTEST(RetryPlan(1000, 30000).pauseMs(retriesDone, retryAfter, now), "pauseMs");
    }

    void retryableStatus() {
        for (int status : {500, 502, 503, 504, 408, 429})
            QVERIFY2(RetryPlan::retryableStatus(status), qPrintable(QString::number(status)));
        for (int status : {400, 401, 403, 404, 410, 416})
            QVERIFY2(!RetryPlan::retryableStatus(status), qPrintable(QString::number(status)));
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
