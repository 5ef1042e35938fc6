/*
 * Exercises Downloader and its Transfer handles against a TestHttpServer running in the test's own
 * thread, so every wait goes through QTRY or qWait to keep the event loop turning. A typical test
 * routes a path, starts a download into a QTemporaryDir, hooks a Recorder to the handle and waits
 * for one finished signal. It then checks status, failure, reason, the files left behind,
 * progress, and the Range and If-Range of the requests seen. Several tests repeat in each of the
 * ten slots by filling lower ones with stalled transfers. The last tests call ContentRange,
 * RetryPlan, Transfer::mayRedirect and StreamCompleteness directly.
 */
#include "BoxView.h"
#include "ContentRange.h"
#include "Downloader.h"
#include "PartFile.h"
#include "PartRecord.h"
#include "PiecePlan.h"
#include "RetryPlan.h"
#include "StreamCompleteness.h"
#include "TestHttpServer.h"
#include "TransferClock.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Status = TransferResult::Status;

// One progress signal: bytes read so far and the total, which is -1 while the length is unknown,
// as the minusOne rows require.
struct Step {
    qint64 read, total;
};

// One retrying signal: the retry's number, counted from 1, the pause before it in milliseconds,
// and the reason.
struct Retry {
    int attempt, pauseMs;
    QString reason;
};

// Everything one transfer tells, in order, with optional reactions that run inside the
// emission like a download job's do.
struct Recorder {
    // Connects to all three signals with the transfer as context object, so the connections go
    // away with the transfer. Each handler appends first and then passes the new entry to its
    // reaction, still inside the emission, so a reaction may cancel or start transfers before the
    // emitter returns.
    void attach(Transfer *transfer) {
        // A null handle, as when no slot is free, fails here; QVERIFY returns only from attach,
        // and the caller goes on with nothing recorded.
        QVERIFY(transfer);
        QObject::connect(transfer, &Transfer::finished, transfer,
                         [this](const TransferResult &result) {
                             ends.append(result);
                             if (onEnd)
                                 onEnd(ends.last());
                         });
        QObject::connect(transfer, &Transfer::progress, transfer, [this](qint64 r, qint64 t) {
            steps.append({r, t});
            if (onProgress)
                onProgress(steps.last());
        });
        QObject::connect(transfer, &Transfer::retrying, transfer,
                         [this](int attempt, int pauseMs, const QString &reason) {
                             retries.append({attempt, pauseMs, reason});
                             if (onRetry)
                                 onRetry(retries.last());
                         });
    }

    // Kept as a list so that a second finished signal for the same transfer shows as a size above
    // 1.
    QList<TransferResult> ends;
    QList<Step> steps;
    QList<Retry> retries;
    // Optional and settable at any time, even after attach; an empty function is skipped.
    std::function<void(const TransferResult &)> onEnd;
    std::function<void(const Retry &)> onRetry;
    std::function<void(const Step &)> onProgress;
};

QByteArray contents(const QString &path) {
    QFile f(path);
    // An empty array stands for a file that could not be opened; the standard body is never empty,
    // so such a file never passes a comparison with it.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Upper limit in milliseconds for every QTRY_..._WITH_TIMEOUT wait in these tests.
const int waitMs = 20000;

// Short pauses, so that retries do not hold the tests up.
void shortPauses(Downloader &down) {
    // As the retryAfter rows show with (5, 1500), the first value is the pause used when no
    // Retry-After can be read and the second is the longest pause allowed; 5 and 200 ms keep a run
    // of three retries short.
    down.setRetryPauses(5, 200);
}

// Names in dir, links included.
QStringList entries(const QTemporaryDir &dir) {
    // QDir::System also lists symbolic links, dangling ones included, which Files alone skips, so
    // a left-over link counts as an entry; sorting by name makes the result comparable with a
    // fixed QStringList.
    return QDir(dir.path())
        .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A small file system of its own, to fill up; unmounted when done.
class SmallDisk {
public:
    // Mounts a tmpfs of the given size in kilobytes over a fresh temporary directory, which needs
    // the right to mount; when the directory or the mount fails, isMounted stays false and the
    // caller skips.
    explicit SmallDisk(int kilobytes) {
        if (!dir.isValid())
            return;
        mounted =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", QString("size=%1k").arg(kilobytes),
                                        "tmpfs", dir.path()}) == 0;
    }
    // The destructor body runs before the dir member is destroyed, so the file system is unmounted
    // before QTemporaryDir removes its directory; nothing is unmounted that this object did not
    // mount.
    ~SmallDisk() {
        if (mounted)
            QProcess::execute("umount", {dir.path()});
    }
    bool isMounted() const { return mounted; }
    QString filePath(const QString &name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
    bool mounted = false;
};

// A file as a server that takes ranges serves it, with the validators given: 206 with the rest
// for "Range: bytes=N-" when If-Range is absent or names the current file, else 200.
TestHttpResponse servedFile(const QByteArray &body, const QByteArray &etag,
                            const QByteArray &lastModified, const TestHttpRequest &request) {
    TestHttpResponse response;
    // Every answer says it takes ranges and carries whichever validators were given.
    response.headers = {{"Accept-Ranges", "bytes"}};
    if (!etag.isEmpty())
        response.headers.append({"ETag", etag});
    if (!lastModified.isEmpty())
        response.headers.append({"Last-Modified", lastModified});
    // Only a strong entity tag, one starting with a quote, is matched against If-Range; a weak tag
    // such as W/"v1" falls back to the date, as the weak etag row of resume_data expects.
    const QByteArray validator = etag.startsWith('"') ? etag : lastModified;
    const QByteArray range = request.header("Range");
    const QByteArray ifRange = request.header("If-Range");
    response.body = body;
    // No Range, or an If-Range naming another version, gets the whole body with the default
    // status.
    if (!range.startsWith("bytes=") || (!ifRange.isEmpty() && ifRange != validator))
        return response;
    // Only an open-ended range is read: bytes=100000- loses its six-character prefix and its
    // trailing dash, giving 100000, and a 300 000-byte body is answered as bytes
    // 100000-299999/300000 with its last 200 000 bytes.
    const qint64 from = range.mid(6).chopped(1).toLongLong();
    response.status = 206;
    response.headers.append({"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                                  QByteArray::number(body.size() - 1) + '/' +
                                                  QByteArray::number(body.size())});
    response.body = body.mid(from);
    return response;
}

// A 206 with the given Content-Range and body, and the validator etag.
TestHttpResponse rangeAnswer(const QByteArray &contentRange, const QByteArray &body,
                             const QByteArray &etag) {
    TestHttpResponse response;
    response.status = 206;
    response.headers = {{"Accept-Ranges", "bytes"}, {"Content-Range", contentRange}};
    if (!etag.isEmpty())
        response.headers.append({"ETag", etag});
    response.body = body;
    return response;
}

// The other version of standardBody(), as after the file was replaced on the server.
QByteArray replacedBody() {
    // Same length as standardBody but other bytes, so a size or total check cannot tell the two
    // versions apart; only the validator or the contents can.
    QByteArray body = TestHttpServer::standardBody();
    std::reverse(body.begin(), body.end());
    return body;
}

} // namespace

Q_DECLARE_METATYPE(TransferResult::Status)
Q_DECLARE_METATYPE(TransferResult::Failure)

class TestDownloader : public QObject {
    Q_OBJECT

private:
    // One server for the whole test object, so routes persist between tests and rows; tests that
    // route per row give each row its own path.
    TestHttpServer server;

    // Takes the lowest `count` slots with transfers that stall until cancelled.
    std::vector<QPointer<Transfer>> occupy(Downloader &down, int count, const QTemporaryDir &dir) {
        // Started before the transfer under test, so that one lands in slot count; each QPointer
        // turns null once its busy transfer is deleted after its end.
        std::vector<QPointer<Transfer>> busy;
        for (int i = 0; i < count; ++i)
            busy.emplace_back(down.startDownload(server.url("/stall"),
                                                 dir.filePath("busy" + QString::number(i))));
        return busy;
    }

    // Routes that fail their first answer in some way and then behave, counted afresh.
    void installFlakyRoutes() {
        // Called at the start of each slot's round in retriesInEverySlot: routing again with a
        // fresh counter makes the first answer fail again in every round.
        const QByteArray body = TestHttpServer::standardBody();
        for (int status : {503, 408, 429}) {
            auto calls = std::make_shared<int>(0);
            server.route("/flaky" + QByteArray::number(status),
                         [calls, status, body](const TestHttpRequest &) {
                             TestHttpResponse response;
                             response.body = body;
                             // Only the first call of each route answers with the error status;
                             // every later call sends the body with the default status.
                             if ((*calls)++ == 0)
                                 response.status = status;
                             return response;
                         });
        }
        TestHttpResponse always;
        always.status = 503;
        // Never recovers, so a download of it spends all its retries.
        server.route("/always503", always);

        // The first answer stops after 100 000 bytes; then a server that takes ranges, one that
        // does not, and one that says it does but sends everything again.
        const auto cutFirst = [body](bool announcesRanges, bool takesRanges) {
            auto calls = std::make_shared<int>(0);
            // Copies of the lambda share the counter through shared_ptr, so all calls of one route
            // count together.
            return [=](const TestHttpRequest &request) {
                TestHttpResponse response;
                if (takesRanges)
                    response = TestHttpServer::ranged(body, request);
                else
                    response.body = body;
                // The headers are replaced: the answer claims to take ranges and names the
                // validator "standard", yet sends the whole body with the default status, which
                // the downloader must take from the start.
                if (announcesRanges && !takesRanges)
                    response.headers = {{"Accept-Ranges", "bytes"}, {"ETag", "\"standard\""}};
                // Only the first answer is cut, after 100 000 body bytes; every later one is
                // served in full.
                if ((*calls)++ == 0)
                    response.closeAfter = 100000;
                return response;
            };
        };
        server.route("/cut-ranged", cutFirst(true, true));
        server.route("/cut-once", cutFirst(false, false));
        server.route("/cut-then-whole", cutFirst(true, false));
    }

    // The Range and If-Range of each request for path from request number `from` on. The
    // manager may repeat a request by itself after a cut: repeats count once.
    QList<std::pair<QByteArray, QByteArray>> rangesAsked(int from, const QByteArray &path) const {
        // Consecutive requests with the same Range collapse into one entry, so [none, none,
        // bytes=100000-] gives two entries; a request without a Range that comes after a ranged
        // one is listed again, which is how overAgain in resume_data shows a restart.
        QList<std::pair<QByteArray, QByteArray>> asked;
        for (qsizetype i = from; i < server.requests().size(); ++i) {
            const TestHttpRequest &request = server.requests()[i];
            const QByteArray range = request.header("Range");
            if (request.path == path && (asked.isEmpty() || asked.last().first != range))
                asked.append({range, request.header("If-Range")});
        }
        return asked;
    }

    QUrl target(const QString &where) const {
        // A path starting with a slash goes to the test server; anything else, the empty string
        // included, is taken as a whole URL.
        return where.startsWith('/') ? server.url(where) : QUrl(where);
    }

private slots:
    void initTestCase() {
        QVERIFY(server.isListening());
        TestHttpResponse slow;
        slow.body = TestHttpServer::standardBody();
        slow.framing = TestHttpResponse::Framing::Close;
        // Without a length, 20 000 bytes every 40 ms: the 300 000-byte body takes 15 drips, about
        // 600 ms, long enough for progress signals with a total of -1 to arrive before the end.
        slow.dripBytes = 20000;
        slow.dripIntervalMs = 40;
        server.route("/drip-nolength", slow);
    }

    void outcomeInEverySlot_data() {
        QTest::addColumn<QString>("where"); // a path on the test server, or a whole URL
        QTest::addColumn<Status>("status");
        QTest::addColumn<TransferResult::Failure>("failure");
        QTest::addColumn<bool>("minusOne"); // a progress signal must carry a total of -1
        QTest::addColumn<QString>("reason");

        using F = TransferResult::Failure;
        const Status saved = Status::Saved, failed = Status::Failed;
        QTest::newRow("200 with length") << "/ok" << saved << F::None << false << QString();
        QTest::newRow("200 without length")
            << "/nolength" << saved << F::None << false << QString();
        QTest::newRow("200 chunked") << "/chunked" << saved << F::None << false << QString();
        QTest::newRow("slow, without length")
            << "/drip-nolength" << saved << F::None << true << QString();
        // Eight rows, one for each status and form, such as /301-abs and /303-rel; all must save
        // the file.
        for (const char *code : {"301", "302", "303", "307"}) {
            for (const char *form : {"abs", "rel"}) {
                const QString path = QString("/%1-%2").arg(code, form);
                QTest::newRow(qPrintable("redirect " + path))
                    << path << saved << F::None << false << QString();
            }
        }
        QTest::newRow("chained relative redirects")
            << "/chain/one" << saved << F::None << false << QString();
        // Twenty redirects are followed; a twenty-first fails, and a loop fails the same way.
        QTest::newRow("20 redirects") << "/hops?n=20" << saved << F::None << false << QString();
        QTest::newRow("21 redirects") << "/hops?n=21" << failed << F::TooManyRedirects << false
                                      << QString("too many redirects");
        QTest::newRow("redirect loop")
            << "/loop" << failed << F::TooManyRedirects << false << QString("too many redirects");
        QTest::newRow("redirect without location") << "/nolocation" << failed << F::Refused << false
                                                   << QString("redirect without a target");
        QTest::newRow("redirect to file:")
            << "/to-file" << failed << F::Refused << false << QString("refused scheme");
        QTest::newRow("redirect to ftp:")
            << "/to-ftp" << failed << F::Refused << false << QString("refused scheme");
        QTest::newRow("redirect to data:")
            << "/to-data" << failed << F::Refused << false << QString("refused scheme");
        QTest::newRow("404") << "/404" << failed << F::HttpStatus << false
                             << QString("HTTP 404 Not Found");
        QTest::newRow("500") << "/500" << failed << F::HttpStatus << false
                             << QString("HTTP 500 Internal Server Error");
        // Truncations: retried, then one failure, with nothing left on disk.
        QTest::newRow("body cut short")
            << "/cut" << failed << F::CutShort << false << QString("cut short");
        QTest::newRow("chunked body without its end")
            << "/chunked-cut" << failed << F::CutShort << false << QString("cut short");
        QTest::newRow("206 of a part to a plain request")
            << "/partial" << failed << F::PartialAnswer << false << QString("partial answer");
        // A 206 covering the whole file is taken as a full answer, while a 206 of a part fails.
        QTest::newRow("206 of the whole to a plain request")
            << "/whole206" << saved << F::None << false << QString();
        QTest::newRow("server taking ranges")
            << "/ranged" << saved << F::None << false << QString();
        QTest::newRow("connection refused")
            << "http://127.0.0.1:1/ok" << failed << F::ConnectionRefused << false
            << QString("connection refused");
        QTest::newRow("empty URL")
            << "" << failed << F::Refused << false << QString("refused scheme");
        for (const char *url : {"file:///etc/hostname", "ftp://127.0.0.1/ok", "data:,hello",
                                "qrc:/images/ok.png", "http:///nohost"})
            QTest::newRow(url) << url << failed << F::Refused << false
                               << QString(QString(url).startsWith("http") ? "invalid address"
                                                                          : "refused scheme");
    }

    // Each transfer ends once, with its own handle, and leaves the file complete or gone; the
    // same in each of the ten slots.
    void outcomeInEverySlot() {
        QFETCH(QString, where);
        QFETCH(Status, status);
        QFETCH(TransferResult::Failure, failure);
        QFETCH(bool, minusOne);
        QFETCH(QString, reason);
        const QByteArray body = TestHttpServer::standardBody();
        const bool kept = status == Status::Saved;

        // Ten rounds, each with a new Downloader: round n occupies slots 0 to n-1, so the transfer
        // under test takes slot n.
        for (int slot = 0; slot < 10; ++slot) {
            QTemporaryDir dir;
            Downloader down;
            shortPauses(down);
            std::vector<QPointer<Transfer>> busy = occupy(down, slot, dir);
            const QString finalName = dir.filePath("clip.mp4");
            Recorder rec;
            Transfer *transfer = down.startDownload(target(where), finalName);
            rec.attach(transfer);
            // The stalled transfers plus the one under test.
            QCOMPARE(down.busySlots(), slot + 1);
            QCOMPARE(transfer->target(), finalName);
            // Lower slots free up: a redirect must still keep its slot.
            for (const QPointer<Transfer> &lower : busy)
                lower->cancel();

            // One end is expected within waitMs; the qWait after it gives late replies of
            // cancelled or redirected requests the chance to emit a second end, which must not
            // come.
            QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
            QTest::qWait(20); // anything the old replies still deliver
            QCOMPARE(rec.ends.size(), 1);
            const TransferResult r = rec.ends.first();
            QCOMPARE(r.status, status);
            QCOMPARE(r.failure, failure);
            QCOMPARE(r.reason, reason);
            // Every slot is free again, the cancelled lower ones included, once the end has been
            // told.
            QCOMPARE(down.busySlots(), 0);

            // Complete under its final name, or nothing at all.
            QCOMPARE(QFile::exists(finalName), kept);
            // No row of this table leaves a part file, whatever the outcome.
            QVERIFY(!QFile::exists(finalName + ".part"));
            if (kept) {
                QCOMPARE(r.path, finalName);
                QVERIFY(contents(finalName) == body);
                QVERIFY(!rec.steps.isEmpty());
                // The last progress signal reports the whole body read.
                QCOMPARE(rec.steps.last().read, qint64(body.size()));
                // The reply's last word on a body of unknown length is (size, size).
                QCOMPARE(rec.steps.last().total, qint64(body.size()));
                if (minusOne) {
                    bool seen = false;
                    // minusOne rows must also show at least one progress signal with an unknown
                    // total before the body was complete; the other rows are not checked for this.
                    for (const Step &st : rec.steps)
                        seen = seen || (st.total == -1 && st.read < body.size());
                    QVERIFY(seen);
                }
            } else {
                QCOMPARE(r.path, QString());
            }
        }
    }

    // Ten slots at most: occupy fills all of them with stalled downloads.
    void slotAllocation() {
        QTemporaryDir dir;
        Downloader down;
        std::vector<QPointer<Transfer>> busy = occupy(down, 10, dir);
        QCOMPARE(down.busySlots(), 10);
        // An eleventh download is refused at once with a null handle, and no part file is created
        // for it.
        QVERIFY(!down.startDownload(server.url("/stall"), dir.filePath("eleventh")));
        QVERIFY(!QFile::exists(dir.filePath("eleventh.part")));

        // A slot is free again as soon as its transfer has told its end.
        Recorder rec;
        rec.attach(busy[7]);
        // Runs inside the finished emission of slot 7's transfer; the slot is already free there,
        // leaving 9 busy, so one new download takes it and a second is refused.
        rec.onEnd = [&](const TransferResult &) {
            QCOMPARE(down.busySlots(), 9);
            QVERIFY(down.startDownload(server.url("/stall"), dir.filePath("a")));
            QVERIFY(!down.startDownload(server.url("/stall"), dir.filePath("b")));
        };
        // cancel delivers the end synchronously: the end is recorded before cancel returns.
        busy[7]->cancel();
        QCOMPARE(rec.ends.size(), 1);
        // Back to ten: the freed slot was taken by download a.
        QCOMPARE(down.busySlots(), 10);
        // The handle goes once its end has been delivered.
        QTRY_VERIFY(!busy[7]);
    }

    void cancellation_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("when"); // start, data, end
        QTest::newRow("before the request") << "/ok"
                                            << "start";
        QTest::newRow("while data flows") << "/drip"
                                          << "data";
        QTest::newRow("stalled transfer") << "/stall"
                                          << "data";
        QTest::newRow("just before the end") << "/ok"
                                             << "end";
        // A refused scheme that has not been reported yet; the row expects Cancelled, so
        // startDownload must not report the refusal before returning.
        QTest::newRow("refused URL pending") << "ftp://127.0.0.1/x"
                                             << "start";
    }

    // One Cancelled end and the file gone; a cancel after the end changes nothing.
    void cancellation() {
        QFETCH(QString, path);
        QFETCH(QString, when);
        const qint64 size = TestHttpServer::standardBody().size();

        QTemporaryDir dir;
        Downloader down;
        const QString finalName = dir.filePath("clip.mp4");
        // Counted before starting, so the start row can show that cancelling at once sends no
        // request at all.
        const int hitsBefore = server.hits("/ok");
        Recorder rec;
        QPointer<Transfer> transfer = down.startDownload(target(path), finalName);
        rec.attach(transfer);
        if (when == "start") {
            // Cancelled before the event loop runs again.
            transfer->cancel();
        } else if (when == "end") {
            // The last progress signal comes with the whole body, just before finished.
            rec.onProgress = [&](const Step &st) {
                // The whole body is in but finished has not come yet; a cancel here must still end
                // Cancelled and leave neither the final nor the part file.
                if (st.read == size)
                    transfer->cancel();
            };
        } else {
            // At least 1000 bytes on disk show the transfer is in the middle of its body.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(finalName + ".part").size() >= 1000, waitMs);
            QVERIFY(rec.ends.isEmpty());
            transfer->cancel();
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        // Cleared before the second cancel so the reaction cannot run again.
        rec.onProgress = nullptr;
        // The handle may already be deleted after its end; the QPointer tells.
        if (transfer)
            transfer->cancel(); // after the end: nothing more
        QTest::qWait(20);
        QCOMPARE(rec.ends.size(), 1);
        QCOMPARE(rec.ends[0].status, Status::Cancelled);
        QCOMPARE(rec.ends[0].reason, QString("cancelled"));
        QVERIFY(!QFile::exists(finalName));
        QVERIFY(!QFile::exists(finalName + ".part"));
        // Only the start row checks hits: a cancel before the request leaves the server untouched.
        if (when == "start")
            QCOMPARE(server.hits("/ok"), hitsBefore);
        QCOMPARE(down.busySlots(), 0);
    }

    // Time is the test's own clock: each attempt gets its 1000 bytes, then a whole window
    // passes without more.
    void stalledTransferTimesOutInEverySlot() {
        // Ten rounds, one for each slot the transfer under test can take.
        for (int slot = 0; slot < 10; ++slot) {
            QTemporaryDir dir;
            Downloader down;
            std::vector<QPointer<Transfer>> busy = occupy(down, slot, dir);
            TransferClock clock;
            // The injected clock replaces real time for the stall watch: nothing times out until
            // the test ticks it, and ticking checksPerWindow times makes one full window without
            // new data.
            down.setTransferClock(&clock);
            shortPauses(down);
            const int hitsBefore = server.hits("/stall");
            Recorder rec;
            rec.attach(down.startDownload(server.url("/stall"), dir.filePath("clip.mp4")));
            for (int attempt = 1; attempt <= 4; ++attempt) {
                // Counts attempts that reached 1000 bytes: once attempt n has read its 1000 bytes
                // there are n such progress signals and n-1 retries.
                QTRY_COMPARE_WITH_TIMEOUT(
                    std::count_if(rec.steps.begin(), rec.steps.end(),
                                  [](const Step &step) { return step.read == 1000; }),
                    attempt, waitMs);
                QCOMPARE(rec.retries.size(), attempt - 1);
                for (int tick = 0; tick < TransferWatch::checksPerWindow; ++tick)
                    clock.tick();
                // The ticks run the stall check synchronously: for attempts 1 to 3 the retry is
                // already announced when the ticking loop ends, and after the fourth the transfer
                // fails instead.
                if (attempt < 4)
                    QCOMPARE(rec.retries.size(), attempt);
            }
            QCOMPARE(rec.ends.size(), 1);
            QCOMPARE(rec.ends[0].status, Status::Failed);
            QCOMPARE(rec.ends[0].failure, TransferResult::Failure::TimedOut);
            QCOMPARE(rec.ends[0].reason, QString("timed out"));
            // Every retry gives the same reason. In the hit count that follows, each busy transfer
            // of the round has also hit /stall once, which is where slot is added to 4.
            for (const Retry &retry : rec.retries)
                QCOMPARE(retry.reason, QString("timed out"));
            // Tried again three times.
            QCOMPARE(server.hits("/stall") - hitsBefore, 4 + slot);
            for (const QPointer<Transfer> &lower : busy)
                lower->cancel();
            // Once the busy transfers are cancelled, neither the timed-out file nor theirs leaves
            // anything in the folder.
            QCOMPARE(entries(dir), QStringList());
        }
    }

    // The receiver starts its next stage from inside the end, as a download job does; every
    // slot is taken but the one just freed, which the next stage gets.
    void nextStageFromInsideTheEnd() {
        QTemporaryDir dir;
        Downloader down;
        // Nine busy transfers plus the page fill all ten slots, so the stream can only start if
        // the page's slot is freed before finished is emitted.
        std::vector<QPointer<Transfer>> busy = occupy(down, 9, dir);
        Recorder page, stream;
        page.onEnd = [&](const TransferResult &result) {
            QCOMPARE(result.status, Status::Saved);
            // Started from inside the finished handler; /302-rel also shows that a redirect keeps
            // working from this slot.
            stream.attach(down.startDownload(server.url("/302-rel"), dir.filePath("clip.mp4")));
        };
        page.attach(down.startDownload(server.url("/chunked"), dir.filePath("data.txt")));
        QTRY_COMPARE_WITH_TIMEOUT(stream.ends.size(), 1, waitMs);
        QCOMPARE(stream.ends[0].status, Status::Saved);
        QVERIFY(contents(stream.ends[0].path) == TestHttpServer::standardBody());
        for (const QPointer<Transfer> &other : busy)
            other->cancel();
    }

    void destroyedWhileTransferring() {
        QTemporaryDir dir;
        auto down = std::make_unique<Downloader>();
        Recorder rec;
        QPointer<Transfer> transfer =
            down->startDownload(server.url("/stall"), dir.filePath("clip.mp4"));
        rec.attach(transfer);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath("clip.mp4.part")).size() >= 1000, waitMs);
        // Destroying the Downloader deletes its transfers at once: the QPointer is null right
        // after, no finished signal is emitted, and the part file is removed.
        down.reset();
        QVERIFY(!transfer);
        QTest::qWait(20);
        QCOMPARE(rec.ends.size(), 0);
        // The partial file must not pass for a finished download.
        QCOMPARE(entries(dir), QStringList());
    }

    // More than six downloads from one host transfer at the same time: every request reaches
    // the server before any body is complete.
    void tenAtOnceFromOneHost() {
        QTemporaryDir dir;
        Downloader down;
        std::vector<std::unique_ptr<Recorder>> recs;
        // Hits are counted relative to earlier tests that also used /slow.
        const int before = server.hits("/slow");
        for (int i = 0; i < 10; ++i) {
            recs.push_back(std::make_unique<Recorder>());
            recs.back()->attach(down.startDownload(server.url("/slow"),
                                                   dir.filePath(QString("clip%1.mp4").arg(i))));
        }
        const auto ended = [&] {
            int count = 0;
            for (const auto &rec : recs)
                count += int(rec->ends.size());
            return count;
        };
        // All ten requests must reach the server while none has ended; a per-host connection limit
        // would hold some back until an earlier body is complete.
        QTRY_COMPARE_WITH_TIMEOUT(server.hits("/slow") - before, 10, waitMs);
        QVERIFY2(ended() == 0, "a download ended before all had started");
        QTRY_COMPARE_WITH_TIMEOUT(ended(), 10, waitMs);
        for (const auto &rec : recs) {
            QCOMPARE(rec->ends[0].status, Status::Saved);
            QVERIFY(contents(rec->ends[0].path) == TestHttpServer::standardBody());
        }
    }

    void retriesInEverySlot_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Status>("status");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QByteArray>("lastRange"); // Range header of the last request
        QTest::addColumn<QString>("reason");
        const Status saved = Status::Saved, failed = Status::Failed;
        // 503, 408 and 429 once each: two requests, the second without a Range, ending saved.
        QTest::newRow("503 once") << QByteArray("/flaky503") << saved << 2 << QByteArray()
                                  << QString();
        QTest::newRow("408 once") << QByteArray("/flaky408") << saved << 2 << QByteArray()
                                  << QString();
        QTest::newRow("429 once") << QByteArray("/flaky429") << saved << 2 << QByteArray()
                                  << QString();
        // Four requests, the first try and three retries, then the status as the reason.
        QTest::newRow("503 always") << QByteArray("/always503") << failed << 4 << QByteArray()
                                    << QString("HTTP 503 Service Unavailable");
        QTest::newRow("404 is not retried")
            << QByteArray("/404") << failed << 1 << QByteArray() << QString("HTTP 404 Not Found");
        // The cut first answer is resumed with a Range from 100 000, which this route answers with
        // 206.
        QTest::newRow("cut, resumed by range")
            << QByteArray("/cut-ranged") << saved << 2 << QByteArray("bytes=100000-") << QString();
        QTest::newRow("cut, no ranges: from the start")
            << QByteArray("/cut-once") << saved << 2 << QByteArray() << QString();
        // The second request asks for a Range but gets the whole body; the file must still come
        // out complete.
        QTest::newRow("range ignored: from the start")
            << QByteArray("/cut-then-whole") << saved << 2 << QByteArray("bytes=100000-")
            << QString();
        QTest::newRow("cut every time")
            << QByteArray("/cut") << failed << 4 << QByteArray() << QString("cut short");
        QTest::newRow("206 of a part is not retried")
            << QByteArray("/partial") << failed << 1 << QByteArray() << QString("partial answer");
    }

    // Up to three more tries in the same slot, resumed where the server allows it; the file
    // ends complete or gone.
    void retriesInEverySlot() {
        QFETCH(QByteArray, path);
        QFETCH(Status, status);
        QFETCH(int, requests);
        QFETCH(QByteArray, lastRange);
        QFETCH(QString, reason);
        const QByteArray body = TestHttpServer::standardBody();

        for (int slot = 0; slot < 10; ++slot) {
            // Fresh routes each round, so the first-answer failure repeats in every slot.
            installFlakyRoutes();
            // Requests before this index belong to earlier rounds and tests.
            const int before = int(server.requests().size());
            QTemporaryDir dir;
            Downloader down;
            shortPauses(down);
            std::vector<QPointer<Transfer>> busy = occupy(down, slot, dir);
            const QString finalName = dir.filePath("clip.mp4");
            Recorder rec;
            rec.attach(down.startDownload(server.url(path), finalName));
            QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
            QTest::qWait(20);
            QCOMPARE(rec.ends.size(), 1);
            QCOMPARE(rec.ends[0].status, status);
            QCOMPARE(rec.ends[0].reason, reason);

            QList<TestHttpRequest> sent;
            // Only requests for this path count; the busy transfers' /stall requests are left out.
            for (qsizetype i = before; i < server.requests().size(); ++i)
                if (server.requests()[i].path == path)
                    sent.append(server.requests()[i]);
            // When a connection drops, the manager may send the same request again by itself
            // before the failure reaches us: the server can see more than our attempts.
            if (path.startsWith("/cut"))
                QVERIFY(sent.size() >= requests);
            else
                QCOMPARE(sent.size(), requests);
            // The first attempt never asks for a range; the last asks for lastRange, empty where
            // the retry starts over.
            QCOMPARE(sent.first().header("Range"), QByteArray());
            QCOMPARE(sent.last().header("Range"), lastRange);
            // One retrying signal between each two attempts, numbered from 1, each with a reason.
            QCOMPARE(rec.retries.size(), requests - 1);
            for (int i = 0; i < rec.retries.size(); ++i) {
                QCOMPARE(rec.retries[i].attempt, i + 1);
                QVERIFY(!rec.retries[i].reason.isEmpty());
            }
            const bool saved = status == Status::Saved;
            QCOMPARE(QFile::exists(finalName), saved);
            QVERIFY(!QFile::exists(finalName + ".part"));
            if (saved) {
                QVERIFY(contents(finalName) == body);
                // The entry's progress counts the whole file, also across a resumed attempt.
                QCOMPARE(rec.steps.last().read, qint64(body.size()));
                // After a resume from 100 000, the last step still reads 300 000 of 300 000, not
                // the 200 000 the resumed answer carried.
                QCOMPARE(rec.steps.last().total, qint64(body.size()));
            }
            for (const QPointer<Transfer> &lower : busy)
                lower->cancel();
        }
    }

    void retryAfter_data() {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("pauseMs");
        // An HTTP date one hour ahead, built in the C locale so that day and month names are
        // English whatever the system locale.
        const QByteArray inAnHour = QLocale::c()
                                        .toString(QDateTime::currentDateTimeUtc().addSecs(3600),
                                                  "ddd, dd MMM yyyy HH:mm:ss 'GMT'")
                                        .toLatin1();
        QTest::newRow("seconds") << QByteArray("1") << 1000;
        // 3600 s, and the date an hour ahead, are both held to the longest pause of 1500 ms set in
        // retryAfter.
        QTest::newRow("beyond the longest pause") << QByteArray("3600") << 1500;
        QTest::newRow("date beyond the longest pause") << inAnHour << 1500;
        // An unreadable value falls back to the first pause, 5 ms.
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
        // First pause 5 ms and longest 1500 ms, which the rows above rely on.
        down.setRetryPauses(5, 1500);
        Recorder rec;
        Transfer *transfer = down.startDownload(server.url("/busy"), dir.filePath("clip.mp4"));
        rec.attach(transfer);
        // Cancels inside the first retrying signal whenever the pause is long, 1000 or 1500 here,
        // so the test need not sit through it.
        rec.onRetry = [&](const Retry &r) {
            if (r.pauseMs > 100)
                transfer->cancel();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!rec.retries.isEmpty(), waitMs);
        QCOMPARE(rec.retries[0].pauseMs, pauseMs);
        QCOMPARE(rec.retries[0].reason, QString("HTTP 503 Service Unavailable"));
        if (pauseMs > 100) {
            // Cancelled inside the retry signal: ended before it returned.
            QCOMPARE(rec.ends.size(), 1);
            QCOMPARE(rec.ends[0].status, Status::Cancelled);
            QCOMPARE(rec.ends[0].reason, QString("cancelled"));
            QTest::qWait(200);
            // qWait lets the cancelled pause run out; still only the first request reached /busy.
            QCOMPARE(server.hits("/busy") - before, 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
            QCOMPARE(rec.ends[0].status, Status::Failed);
            // With 5 ms pauses the download runs through the first try and three retries: four
            // hits.
            QCOMPARE(server.hits("/busy") - before, 4);
        }
        QCOMPARE(rec.ends.size(), 1);
        QCOMPARE(entries(dir), QStringList());
    }

    void retryAfterIsWaited() {
        // Locals captured by reference: the route counts calls and times the gap between the first
        // and second request.
        int calls = 0;
        QElapsedTimer clock;
        qint64 secondAt = 0;
        server.route("/busy-once", [&](const TestHttpRequest &) {
            if (calls++ == 0) {
                // The clock starts when the 429 is produced, so secondAt measures the pause plus
                // the round trip.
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
        // A longest pause of 30 s keeps the requested 1 s from being shortened.
        down.setRetryPauses(5, 30000);
        Recorder rec;
        rec.attach(down.startDownload(server.url("/busy-once"), dir.filePath("clip.mp4")));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        QCOMPARE(rec.ends[0].status, Status::Saved);
        QCOMPARE(calls, 2);
        // 950 ms allows 50 ms of slack below the one second asked for.
        QVERIFY2(secondAt >= 950, qPrintable(QString::number(secondAt)));
    }

    // A stream that keeps dripping, too slowly, fails like a stall.
    void dripFailsAsTooSlow() {
        TestHttpResponse drip;
        drip.body = TestHttpServer::standardBody();
        // Ten bytes every 40 ms is 250 bytes per second: the 300 000-byte body would take 1200 s
        // with data still arriving, so a stall check alone cannot end it.
        drip.dripBytes = 10;
        drip.dripIntervalMs = 40;
        server.route("/crawl", drip);
        QTemporaryDir dir;
        Downloader down;
        // A short transfer timeout makes the slowness show up quickly.
        down.setTransferTimeout(400);
        shortPauses(down);
        Recorder rec;
        rec.attach(down.startDownload(server.url("/crawl"), dir.filePath("clip.mp4")));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        QCOMPARE(rec.ends[0].status, Status::Failed);
        QCOMPARE(rec.ends[0].failure, TransferResult::Failure::TooSlow);
        QCOMPARE(rec.ends[0].reason, QString("too slow"));
        // Three retries, each failing the same way, then the TooSlow end.
        QCOMPARE(rec.retries.size(), 3);
        QCOMPARE(entries(dir), QStringList());
    }

    // A disk that fills in the middle of the body: the reason says so, nothing is left.
    void diskFullMidWrite() {
        // A 128 kB tmpfs cannot hold the 300 000-byte body, so writing fails partway through.
        SmallDisk disk(128);
        // Without the right to mount, the test is skipped rather than failed.
        if (!disk.isMounted())
            QSKIP("mounting a small tmpfs needs root");
        Downloader down;
        Recorder rec;
        rec.attach(down.startDownload(server.url("/ok"), disk.filePath("clip.mp4")));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        QCOMPARE(rec.ends[0].status, Status::Failed);
        QCOMPARE(rec.ends[0].failure, TransferResult::Failure::DiskFull);
        QCOMPARE(rec.ends[0].reason, QString("disk full"));
        QVERIFY(!QFile::exists(disk.filePath("clip.mp4")));
        QVERIFY(!QFile::exists(disk.filePath("clip.mp4.part")));
    }

    void resume_data() {
        QTest::addColumn<QByteArray>("first");      // validators of the first answer
        QTest::addColumn<QByteArray>("answer");     // how the server answers the resume
        QTest::addColumn<QByteArray>("ifRange");    // If-Range of the resume request
        QTest::addColumn<QByteArrayList>("ranges"); // Range of each request, in order
        QTest::addColumn<bool>("replaced");         // the saved file is the replaced version

        const QByteArray v1 = "\"v1\"", date = "Sat, 12 Dec 2026 10:00:00 GMT";
        // Resumed: a first request without a Range, cut at 100 000, then one for the rest.
        const QByteArrayList resumed{"", "bytes=100000-"};
        // Over again: the rest is refused, so the next request asks for the whole file anew.
        const QByteArrayList overAgain{"", "bytes=100000-", ""};
        QTest::newRow("206 of the rest")
            << QByteArray("etag") << QByteArray("honest") << v1 << resumed << false;
        QTest::newRow("200 to the resume: the new file whole")
            << QByteArray("etag") << QByteArray("200 of another file") << v1 << resumed << true;
        // A 206 carrying the rest of another version under another validator must not be joined to
        // v1's part; starting over brings the new file whole.
        QTest::newRow("206 of a replaced file")
            << QByteArray("etag") << QByteArray("other etag") << v1 << overAgain << true;
        // A 206 claiming a total of 400 000 instead of 300 000 is rejected, and the file starts
        // over.
        QTest::newRow("206 with another total")
            << QByteArray("etag") << QByteArray("other total") << v1 << overAgain << false;
        QTest::newRow("206 without a validator")
            << QByteArray("etag") << QByteArray("no etag") << v1 << overAgain << false;
        QTest::newRow("416 to the resume")
            << QByteArray("etag") << QByteArray("416") << v1 << overAgain << false;
        QTest::newRow("206 from 0 to the resume")
            << QByteArray("etag") << QByteArray("from 0") << v1 << overAgain << false;
        QTest::newRow("206 from another offset")
            << QByteArray("etag") << QByteArray("other offset") << v1 << overAgain << false;
        QTest::newRow("206 starting later than asked")
            << QByteArray("etag") << QByteArray("later offset") << v1 << overAgain << false;
        QTest::newRow("206 body longer than its span")
            << QByteArray("etag") << QByteArray("longer") << v1 << overAgain << false;
        QTest::newRow("206 body longer than its span, no length")
            << QByteArray("etag") << QByteArray("longer, no length") << v1 << overAgain << false;
        // The 206 stops at 149 999 of a 300 000-byte file, so the next request resumes from 150
        // 000.
        QTest::newRow("206 stopping short of the total")
            << QByteArray("etag") << QByteArray("short") << v1
            << QByteArrayList{"", "bytes=100000-", "bytes=150000-"} << false;
        QTest::newRow("Last-Modified only")
            << QByteArray("date") << QByteArray("honest") << date << resumed << false;
        QTest::newRow("weak etag: the date")
            << QByteArray("weak+date") << QByteArray("honest") << date << resumed << false;
        // Without a validator there is no resume: the retry after the cut asks for the whole file
        // again, and rangesAsked folds both requests without a Range into one entry.
        QTest::newRow("no validator: from the start")
            << QByteArray("none") << QByteArray("honest") << QByteArray() << QByteArrayList{""}
            << false;
    }

    // A resumed answer is joined to the part file only when it continues the same file exactly
    // where the part ends; anything else starts the file over. Never a joined or short file.
    void resume() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, ifRange);
        QFETCH(QByteArrayList, ranges);
        QFETCH(bool, replaced);
        const QByteArray v1 = TestHttpServer::standardBody(), v2 = replacedBody();
        const QByteArray date = "Sat, 12 Dec 2026 10:00:00 GMT";
        // The validators of the first answer: a strong tag, a weak tag with a date, a date alone,
        // or none.
        const QByteArray etag = first == "etag" ? "\"v1\"" : first == "weak+date" ? "W/\"v1\"" : "";
        const QByteArray lastModified = first.contains("date") ? date : "";

        // Static, so every row routes its own path on the shared server and an earlier row's route
        // cannot answer for a new one.
        static int row = 0;
        const QByteArray path = "/resume" + QByteArray::number(++row);
        auto calls = std::make_shared<int>(0);
        server.route(path, [=](const TestHttpRequest &request) {
            const int call = (*calls)++;
            if (call == 0) {
                TestHttpResponse response = servedFile(v1, etag, lastModified, request);
                // Every first answer is cut after 100 000 bytes.
                response.closeAfter = 100000;
                return response;
            }
            const bool changed = answer == "other etag" || answer == "200 of another file";
            // From the third request on, and from the second in the honest row, the route serves
            // normally: v2 under "v2" once the file has changed, otherwise v1 with its validators.
            if (call > 1 || answer == "honest")
                return changed ? servedFile(v2, "\"v2\"", "", request)
                               : servedFile(v1, etag, lastModified, request);
            // The rest of the 300 000-byte file from the cut point.
            const QByteArray rest = "bytes 100000-299999/300000";
            if (answer == "200 of another file")
                return servedFile(v2, "\"v2\"", "", request);
            if (answer == "other etag")
                return rangeAnswer(rest, v2.mid(100000), "\"v2\"");
            if (answer == "other total")
                return rangeAnswer("bytes 100000-299999/400000", v1.mid(100000), etag);
            if (answer == "no etag")
                return rangeAnswer(rest, v1.mid(100000), "");
            // The whole file as a 206 to a request from 100 000: it does not start where the part
            // ends, so it is not joined.
            if (answer == "from 0")
                return rangeAnswer("bytes 0-299999/300000", v1, etag);
            if (answer == "other offset")
                return rangeAnswer("bytes 50000-299999/300000", v1.mid(50000), etag);
            if (answer == "later offset")
                return rangeAnswer("bytes 150000-299999/300000", v1.mid(150000), etag);
            if (answer == "short")
                return rangeAnswer("bytes 100000-149999/300000", v1.mid(100000, 50000), etag);
            if (answer.startsWith("longer")) {
                TestHttpResponse longer =
                    rangeAnswer("bytes 100000-199999/300000", v1.mid(100000), etag);
                if (answer.endsWith("no length"))
                    longer.framing = TestHttpResponse::Framing::Close;
                return longer;
            }
            // Any other answer kind, here the 416 row, refuses the range and gives only the total.
            TestHttpResponse refused; // 416
            refused.status = 416;
            refused.headers = {{"Content-Range", "bytes */300000"}};
            return refused;
        });
        const int before = int(server.requests().size());

        QTemporaryDir dir;
        Downloader down;
        shortPauses(down);
        const QString finalName = dir.filePath("clip.mp4");
        Recorder rec;
        rec.attach(down.startDownload(server.url(path), finalName));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        // Every row ends saved; otherwise the reason is printed.
        QVERIFY2(rec.ends[0].status == Status::Saved, qPrintable(rec.ends[0].reason));
        QVERIFY(contents(finalName) == (replaced ? v2 : v1));
        QCOMPARE(entries(dir), QStringList{"clip.mp4"});
        // Progress ends at 300 000 of 300 000 for both versions, which have the same size.
        QCOMPARE(rec.steps.last().read, qint64(v1.size()));
        QCOMPARE(rec.steps.last().total, qint64(v1.size()));

        QByteArrayList sent;
        // Every ranged request must carry the row's If-Range, the strong tag or the date; requests
        // without a Range are not checked.
        for (const auto &[range, validator] : rangesAsked(before, path)) {
            sent.append(range);
            if (!range.isEmpty())
                QCOMPARE(validator, ifRange);
        }
        QCOMPARE(sent, ranges);
        // At least the cut first answer and one more were served.
        QVERIFY(*calls >= 2);
    }

    void framing_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Status>("status");
        QTest::addColumn<TransferResult::Failure>("failure");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("lengthKnown");
        QTest::addColumn<bool>("whole"); // when saved: the file is the whole body

        using F = TransferResult::Failure;
        const Status saved = Status::Saved, failed = Status::Failed;
        QTest::newRow("length") << QByteArray("/ok") << saved << F::None << QString() << true
                                << true;
        // Two Content-Length values that differ fail as framing; the same value twice is accepted.
        QTest::newRow("two different lengths")
            << QByteArray("/two-lengths") << failed << F::Framing
            << QString("the server sent conflicting lengths") << false << false;
        QTest::newRow("the same length twice")
            << QByteArray("/same-lengths") << saved << F::None << QString() << true << true;
        // With both chunked coding and a length, the chunks frame the body, and the end counts as
        // not announced.
        QTest::newRow("chunked wins over a length")
            << QByteArray("/chunked-and-length") << saved << F::None << QString() << false << true;
        QTest::newRow("length, cut") << QByteArray("/cut") << failed << F::CutShort
                                     << QString("cut short") << false << false;
        QTest::newRow("chunked, cut") << QByteArray("/chunked-cut") << failed << F::CutShort
                                      << QString("cut short") << false << false;
        // The manager takes a malformed chunk size, and a reset after a body without length,
        // for the end: only the file itself can tell, so the end is marked as not announced.
        QTest::newRow("malformed chunk size")
            << QByteArray("/bad-chunk") << saved << F::None << QString() << false << false;
        QTest::newRow("no length, closed")
            << QByteArray("/nolength") << saved << F::None << QString() << false << true;
        QTest::newRow("no length, reset")
            << QByteArray("/nolength-reset") << saved << F::None << QString() << false << false;
        // A 200 whose Content-Range names only part of the file is a partial answer; one naming
        // the whole file is taken as complete.
        QTest::newRow("200 naming half of the file in Content-Range")
            << QByteArray("/range-in-200") << failed << F::PartialAnswer
            << QString("partial answer") << false << false;
        QTest::newRow("200 naming all of the file in Content-Range")
            << QByteArray("/whole-range-in-200") << saved << F::None << QString() << true << true;
        QTest::newRow("200 naming all of the file, without a length, cut")
            << QByteArray("/whole-range-in-200-cut") << failed << F::CutShort
            << QString("cut short") << false << false;
        QTest::newRow("100 Continue first")
            << QByteArray("/continue") << saved << F::None << QString() << true << true;
        // An informational 103 before the answer fails, with a reason that names the running Qt
        // version.
        QTest::newRow("103 Early Hints first")
            << QByteArray("/early-hints") << failed << F::HttpStatus
            << QString("the server sent an informational answer (HTTP 103) first, which Qt %1 "
                       "cannot read past")
                   .arg(qVersion())
            << false << false;
        // A gzip body sent to a request for identity fails instead of being saved compressed.
        QTest::newRow("gzip to a request for identity")
            << QByteArray("/gzip") << failed << F::Compressed
            << QString("the server compressed the download (gzip)") << false << false;
        QTest::newRow("UTF-8 reason phrase")
            << QByteArray("/reason-utf8") << failed << F::HttpStatus
            << QString::fromUtf8("HTTP 404 Sp\xc3\xa4t %1 !") << false << false;
        QTest::newRow("Latin-1 reason phrase")
            << QByteArray("/reason-latin1") << failed << F::HttpStatus
            << QString::fromUtf8("HTTP 404 Sp\xc3\xa4t %2") << false << false;
    }

    // Each answer is taken as HTTP/1.1 frames it: a file saved whole, or a failure with its
    // reason, never a short file passed off as announced.
    void framing() {
        QFETCH(QByteArray, path);
        QFETCH(Status, status);
        QFETCH(TransferResult::Failure, failure);
        QFETCH(QString, reason);
        QFETCH(bool, lengthKnown);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        Downloader down;
        shortPauses(down);
        const QString finalName = dir.filePath("clip.mp4");
        Recorder rec;
        rec.attach(down.startDownload(server.url(path), finalName));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        const TransferResult r = rec.ends[0];
        QCOMPARE(r.status, status);
        QCOMPARE(r.failure, failure);
        QCOMPARE(r.reason, reason);
        // Any failure leaves nothing in the folder.
        if (status != Status::Saved) {
            QCOMPARE(entries(dir), QStringList());
            return;
        }
        // Only saved rows check whether the end was announced and whether the file is the whole
        // body; the malformed-chunk and reset rows save a file that need not be whole.
        QCOMPARE(r.lengthKnown, lengthKnown);
        QCOMPARE(contents(finalName) == TestHttpServer::standardBody(), whole);
    }

    void keptPart_data() {
        QTest::addColumn<QString>("then");   // what happens before the download starts again
        QTest::addColumn<QString>("served"); // how the file is served
        QTest::newRow("same file: resumed") << "same"
                                            << "plain";
        QTest::newRow("file changed: fetched whole") << "changed"
                                                     << "plain";
        QTest::newRow("another URL: the part file is not touched") << "other url"
                                                                   << "plain";
        QTest::newRow("cancelled: nothing left") << "cancel"
                                                 << "plain";
        QTest::newRow("given up: discarded") << "discard"
                                             << "plain";
        QTest::newRow("behind a redirect: resumed") << "same"
                                                    << "redirect";
        QTest::newRow("password in the address: stored without it, resumed") << "same"
                                                                             << "password";
        QTest::newRow("no validator: nothing kept") << "same"
                                                    << "no validator";
    }

    // A download that fails on the network keeps its part file and control file; started
    // again for the same URL it resumes what the server still validates. Nothing is ever left
    // under the final name unless complete.
    void keptPart() {
        QFETCH(QString, then);
        QFETCH(QString, served);
        const QByteArray v1 = TestHttpServer::standardBody(), v2 = replacedBody();
        static int row = 0;
        const QByteArray path = "/kept" + QByteArray::number(++row);
        const QByteArray etag = served == "no validator" ? "" : "\"v1\"";
        // Shared with the route: calls counts answers, and changed switches the route to serving
        // v2.
        auto calls = std::make_shared<int>(0);
        auto changed = std::make_shared<bool>(false);
        server.route(path, [=](const TestHttpRequest &request) {
            // v1 under the row's validator, none in the no validator row, or v2 under "v2" once
            // changed is set; each of the first four answers stops after 20 000 bytes.
            TestHttpResponse response = *changed ? servedFile(v2, "\"v2\"", "", request)
                                                 : servedFile(v1, etag, "", request);
            // Every try of the first download breaks off after 20 000 more bytes.
            if ((*calls)++ < 4)
                response.closeAfter = 20000;
            return response;
        });

        QTemporaryDir dir;
        const QString finalName = dir.filePath("clip.mp4");
        QUrl url = server.url(path);
        if (served == "redirect") {
            // The download asks for the -moved path, which redirects to the real one.
            server.redirect(path + "-moved", 302, path);
            url = server.url(path + "-moved");
        } else if (served == "password") {
            // A user name and password in the URL, neither of which the control file may keep.
            url.setUserInfo("someone:secret");
        }
        {
            // The first download lives in its own scope, so its Downloader is gone before the
            // folder is inspected and what is left does not depend on it.
            Downloader down;
            shortPauses(down);
            Recorder rec;
            rec.attach(down.startDownload(url, finalName));
            QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
            // Every try gets only 20 000 more bytes, so the retries run out with CutShort.
            QCOMPARE(rec.ends[0].failure, TransferResult::Failure::CutShort);
            // partKept tells whether the part was kept for a later resume; without a validator it
            // is not.
            QCOMPARE(rec.ends[0].partKept, served != "no validator");
        }
        if (served == "no validator") {
            // Without a validator a part cannot be resumed: none is left, least of all
            // one without its control file.
            QCOMPARE(entries(dir), QStringList());
            return;
        }
        QCOMPARE(entries(dir), (QStringList{"clip.mp4.part", "clip.mp4.part.ctl"}));
        // The control file keeps the address as asked for, never a password, for the user
        // alone.
        const QByteArray control = contents(finalName + ".part.ctl");
        QVERIFY2(control.contains("url=" + PartRecord::storedUrl(url).toEncoded() + '\n'),
                 control.constData());
        QVERIFY(!control.contains("secret") && !control.contains("someone"));
        // Masking out the current user's read and write bits must leave exactly owner read and
        // write: no bit for group or others may be set.
        QCOMPARE(QFileInfo(finalName + ".part.ctl").permissions() &
                     ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        const qint64 kept = QFileInfo(finalName + ".part").size();
        // Strictly between empty and complete.
        QVERIFY(kept > 0 && kept < v1.size());
        // The job's next name for the same video leads back to the kept part file.
        QCOMPARE(PartFile::keptFor(url, dir.filePath("clip(1).mp4")), finalName);
        // For another URL the name given comes back unchanged.
        QCOMPARE(PartFile::keptFor(server.url("/ok"), dir.filePath("clip(1).mp4")),
                 dir.filePath("clip(1).mp4"));

        if (then == "discard") {
            // A part file without a control file, made by hand, must survive discardKept for its
            // own name.
            QFile foreign(dir.filePath("other.mp4.part"));
            QVERIFY(foreign.open(QIODevice::WriteOnly));
            PartFile::discardKept(dir.filePath("other.mp4"));
            PartFile::discardKept(finalName);
            // discardKept removed only clip.mp4's part file and control file.
            QCOMPARE(entries(dir), QStringList{"other.mp4.part"});
            return;
        }
        *changed = then == "changed";
        const int before = int(server.requests().size());
        Downloader down;
        Recorder rec;
        // The other url row asks for a different URL under the final name of a kept part.
        QPointer<Transfer> transfer =
            down.startDownload(then == "other url" ? server.url("/ok") : url, finalName);
        rec.attach(transfer);
        if (then == "cancel")
            transfer->cancel();
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        if (then == "other url") {
            // Refused as name taken; the part and its control file stay exactly as they were.
            QCOMPARE(rec.ends[0].reason, QString("name taken"));
            QCOMPARE(entries(dir), (QStringList{"clip.mp4.part", "clip.mp4.part.ctl"}));
            QCOMPARE(QFileInfo(finalName + ".part").size(), kept);
            return;
        }
        if (then == "cancel") {
            QCOMPARE(rec.ends[0].status, Status::Cancelled);
            QCOMPARE(entries(dir), QStringList());
            return;
        }
        QVERIFY2(rec.ends[0].status == Status::Saved, qPrintable(rec.ends[0].reason));
        QVERIFY(contents(finalName) == (then == "changed" ? v2 : v1));
        QCOMPARE(entries(dir), QStringList{"clip.mp4"});
        // The first request of the second download resumes with a Range from the kept size and
        // If-Range "v1", even in the changed row, where servedFile then answers with the new file
        // whole.
        const TestHttpRequest &resumed = server.requests()[before];
        QCOMPARE(resumed.header("Range"), "bytes=" + QByteArray::number(kept) + '-');
        QCOMPARE(resumed.header("If-Range"), QByteArray("\"v1\""));
    }

    void pieces_data() {
        QTest::addColumn<QByteArray>("answer"); // how the server answers the second piece
        QTest::addColumn<Status>("status");
        QTest::addColumn<TransferResult::Failure>("failure");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QByteArrayList>("ranges"); // Range of each request, in order
        QTest::addColumn<QByteArray>("ifRange");    // If-Range of every request after the first

        using F = TransferResult::Failure;
        const Status saved = Status::Saved, failed = Status::Failed;
        // PiecePlan(70000) asks for 70 000-byte pieces: four full ones and a last one of 20 000
        // bytes for the 300 000-byte file.
        const QByteArray first = "bytes=0-69999", second = "bytes=70000-139999";
        const QByteArrayList all{first, second, "bytes=140000-209999", "bytes=210000-279999",
                                 "bytes=280000-299999"};
        // The first piece again after each start-over, until the retries are spent.
        const QByteArrayList overAgain{first, second, first, second, first, second, first, second};
        QTest::newRow("every piece as asked")
            << QByteArray("honest") << saved << F::None << QString() << all << QByteArray("\"v1\"");
        QTest::newRow("no validator: joined by the total")
            << QByteArray("no validator") << saved << F::None << QString() << all << QByteArray();
        // The second piece is cut after 30 000 bytes, at 100 000 overall; the retry goes on from
        // there in 70 000-byte pieces, so the later pieces no longer start on multiples of 70 000.
        QTest::newRow("a piece cut short, then resumed")
            << QByteArray("cut") << saved << F::None << QString()
            << QByteArrayList{first, second, "bytes=100000-169999", "bytes=170000-239999",
                              "bytes=240000-299999"}
            << QByteArray("\"v1\"");
        // Each rejected second piece makes the download start over from the first piece, four
        // rounds in all: the first try and three retries.
        QTest::newRow("another total")
            << QByteArray("other total") << failed << F::ChangedOnServer
            << QString("the file changed on the server") << overAgain << QByteArray("\"v1\"");
        QTest::newRow("no validator, another total")
            << QByteArray("no validator, other total") << failed << F::ChangedOnServer
            << QString("the file changed on the server") << overAgain << QByteArray();
        QTest::newRow("a piece shorter than asked")
            << QByteArray("shorter") << failed << F::PartialAnswer
            << QString("the server answered another range") << overAgain << QByteArray("\"v1\"");
        QTest::newRow("a piece running past what was asked")
            << QByteArray("longer") << failed << F::PartialAnswer
            << QString("the server answered another range") << overAgain << QByteArray("\"v1\"");
        QTest::newRow("another start")
            << QByteArray("other start") << failed << F::PartialAnswer
            << QString("the server answered another range") << overAgain << QByteArray("\"v1\"");
        // Without a total in the first piece's Content-Range, the download fails after that one
        // request.
        QTest::newRow("no size in any piece") << QByteArray("no size") << failed << F::PartialAnswer
                                              << QString("the server does not give the file's size")
                                              << QByteArrayList{first} << QByteArray();
        // A 200 with the whole file to the first piece ends the download with one request.
        QTest::newRow("200 with the whole file to every piece")
            << QByteArray("ignores ranges") << saved << F::None << QString()
            << QByteArrayList{first} << QByteArray();
        QTest::newRow("200 with the whole file to the second piece")
            << QByteArray("200") << saved << F::None << QString() << QByteArrayList{first, second}
            << QByteArray("\"v1\"");
        // A 206 covering the whole file to the first piece also ends it with one request.
        QTest::newRow("the whole file as a 206 to the first piece")
            << QByteArray("whole 206") << saved << F::None << QString() << QByteArrayList{first}
            << QByteArray();
    }

    // A stream fetched in Range pieces: each piece is taken only where it continues the file
    // as asked, and the file comes out whole, or the transfer fails with the reason.
    void pieces() {
        QFETCH(QByteArray, answer);
        QFETCH(Status, status);
        QFETCH(TransferResult::Failure, failure);
        QFETCH(QString, reason);
        QFETCH(QByteArrayList, ranges);
        QFETCH(QByteArray, ifRange);
        const QByteArray body = TestHttpServer::standardBody();
        // No validator in the rows whose answer starts with no validator; If-Range is then
        // expected to be empty.
        const QByteArray etag = answer.startsWith("no validator") ? "" : "\"v1\"";
        static int row = 0;
        const QByteArray path = "/pieces" + QByteArray::number(++row);
        auto cuts = std::make_shared<int>(0);
        server.route(path, [=](const TestHttpRequest &request) {
            const QByteArray range = request.header("Range");
            TestHttpResponse plain;
            plain.body = body;
            if (answer == "ignores ranges")
                return plain;
            if (answer == "no size")
                return rangeAnswer("bytes 0-69999/*", body.left(70000), etag);
            if (answer == "whole 206")
                return rangeAnswer("bytes 0-299999/300000", body, etag);
            // Every request except the one for the second piece gets a proper ranged answer; the
            // row's answer kind applies to the second piece only, apart from the three kinds
            // above, which apply to all.
            if (range != "bytes=70000-139999")
                return TestHttpServer::ranged(body, request, etag);
            if (answer == "200")
                return plain;
            if (answer.endsWith("other total"))
                return rangeAnswer("bytes 70000-139999/400000", body.mid(70000, 70000), etag);
            if (answer == "shorter")
                return rangeAnswer("bytes 70000-99999/300000", body.mid(70000, 30000), etag);
            if (answer == "longer")
                return rangeAnswer("bytes 70000-299999/300000", body.mid(70000), etag);
            if (answer == "other start")
                return rangeAnswer("bytes 60000-129999/300000", body.mid(60000, 70000), etag);
            TestHttpResponse response = TestHttpServer::ranged(body, request, etag);
            // Only the first answer to the second piece is cut, after 30 000 bytes.
            if (answer == "cut" && (*cuts)++ == 0)
                response.closeAfter = 30000;
            return response;
        });
        const int before = int(server.requests().size());

        QTemporaryDir dir;
        Downloader down;
        shortPauses(down);
        const QString finalName = dir.filePath("clip.mp4");
        Recorder rec;
        // Keeps the part for resuming and fetches in 70 000-byte pieces.
        rec.attach(down.startDownload(server.url(path), finalName, HttpHeaders(),
                                      Transfer::PartPolicy::KeepForResume, PiecePlan(70000)));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        const TransferResult &end = rec.ends[0];
        QCOMPARE(end.status, status);
        QCOMPARE(end.failure, failure);
        QCOMPARE(end.reason, reason);
        if (status == Status::Saved) {
            QVERIFY(contents(finalName) == body);
            QCOMPARE(entries(dir), QStringList{"clip.mp4"});
            // Counted over the whole file, across the pieces; only a 200 starts it over.
            for (qsizetype i = 0; i < rec.steps.size(); ++i) {
                // Every progress step carries 300 000 as total, even during the first piece, and
                // read never goes down, except in the 200 row, where the whole file starts over.
                QCOMPARE(rec.steps[i].total, qint64(body.size()));
                if (i > 0 && answer != "200")
                    QVERIFY(rec.steps[i].read >= rec.steps[i - 1].read);
            }
            QCOMPARE(rec.steps.last().read, qint64(body.size()));
        } else {
            QCOMPARE(entries(dir), QStringList());
        }

        QByteArrayList sent;
        for (const auto &[range, validator] : rangesAsked(before, path)) {
            sent.append(range);
            // The first request never carries If-Range; every later one carries the row's ifRange.
            QCOMPARE(validator, range == ranges[0] ? QByteArray() : ifRange);
        }
        QCOMPARE(sent, ranges);
    }

    // A download in pieces cut on the network keeps its part file and control file; started
    // again it goes on with the next piece from where the part ends, validated by If-Range.
    void piecesKeptForResume() {
        const QByteArray body = TestHttpServer::standardBody();
        auto firstDownload = std::make_shared<bool>(true);
        server.route("/pieces-kept", [=](const TestHttpRequest &request) {
            // Ranged answers under the validator "v1".
            TestHttpResponse response = TestHttpServer::ranged(body, request, "\"v1\"");
            // Every try of the first download after its first piece breaks off early.
            if (*firstDownload && request.header("Range") != "bytes=0-69999")
                response.closeAfter = 10000;
            return response;
        });
        QTemporaryDir dir;
        const QString finalName = dir.filePath("clip.mp4");
        const QUrl url = server.url("/pieces-kept");
        const PiecePlan pieces(70000);
        {
            Downloader down;
            shortPauses(down);
            Recorder rec;
            rec.attach(down.startDownload(url, finalName, HttpHeaders(),
                                          Transfer::PartPolicy::KeepForResume, pieces));
            QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
            QCOMPARE(rec.ends[0].failure, TransferResult::Failure::CutShort);
            QVERIFY(rec.ends[0].partKept);
        }
        QCOMPARE(entries(dir), (QStringList{"clip.mp4.part", "clip.mp4.part.ctl"}));
        const qint64 kept = QFileInfo(finalName + ".part").size();
        // More than the first piece and less than the whole file.
        QVERIFY(kept > 70000 && kept < body.size());

        *firstDownload = false;
        const int before = int(server.requests().size());
        Downloader down;
        Recorder rec;
        rec.attach(down.startDownload(url, finalName, HttpHeaders(),
                                      Transfer::PartPolicy::KeepForResume, pieces));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        QVERIFY2(rec.ends[0].status == Status::Saved, qPrintable(rec.ends[0].reason));
        QVERIFY(contents(finalName) == body);
        QCOMPARE(entries(dir), QStringList{"clip.mp4"});
        const TestHttpRequest &resumed = server.requests()[before];
        // The next piece starts at the part's end and spans 70 000 bytes: with 80 000 kept it
        // would be bytes=80000-149999.
        QCOMPARE(resumed.header("Range"),
                 "bytes=" + QByteArray::number(kept) + '-' + QByteArray::number(kept + 69999));
        QCOMPARE(resumed.header("If-Range"), QByteArray("\"v1\""));
    }

    // Killed with SIGKILL in the middle of a download, the next Downloader resumes the part
    // file the dead one left, and the file comes out exact.
    void resumeAfterKill() {
        TestHttpResponse drip;
        // The standard body, ranged and dripped at 4000 bytes every 20 ms: the whole file takes 75
        // drips, about 1.5 s, leaving time to kill the child midway.
        server.route("/drip-ranged", [](const TestHttpRequest &request) {
            TestHttpResponse response =
                TestHttpServer::ranged(TestHttpServer::standardBody(), request);
            response.dripBytes = 4000;
            response.dripIntervalMs = 20;
            return response;
        });
        QTemporaryDir dir;
        const QString finalName = dir.filePath("clip.mp4");
        const QUrl url = server.url("/drip-ranged");
        QProcess child;
        // DLCHILD names the helper program that downloads the URL into finalName and exits.
        child.start(DLCHILD, {url.toString(), finalName});
        QVERIFY(child.waitForStarted());
        // Waits for both the control file and at least 40 000 bytes, so a resumable part exists
        // when the child dies.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(finalName + ".part.ctl") &&
                                     QFileInfo(finalName + ".part").size() >= 40000,
                                 waitMs);
        // QProcess::kill sends SIGKILL on Unix, so the child gets no chance to clean up; CrashExit
        // confirms it died that way.
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const qint64 kept = QFileInfo(finalName + ".part").size();
        QVERIFY(kept < TestHttpServer::standardBody().size());

        const int before = int(server.requests().size());
        Downloader down;
        Recorder rec;
        rec.attach(down.startDownload(url, finalName));
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        QCOMPARE(rec.ends[0].status, Status::Saved);
        QVERIFY(contents(finalName) == TestHttpServer::standardBody());
        QCOMPARE(entries(dir), QStringList{"clip.mp4"});
        const TestHttpRequest &resumed = server.requests()[before];
        QCOMPARE(resumed.header("Range"), "bytes=" + QByteArray::number(kept) + '-');
        // The route passes no tag of its own, so "standard" comes from TestHttpServer::ranged, as
        // sent with the first answer.
        QCOMPARE(resumed.header("If-Range"), QByteArray("\"standard\""));
    }

    void folderTrouble_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder removed") << "remove"
                                        << "the output folder is gone";
        QTest::newRow("folder made read-only") << "read-only"
                                               << "cannot write into the output folder";
    }

    // The output folder goes away, or closes to writing, in the middle of a download: the
    // reason says so and nothing is left behind (a closed folder keeps an empty part file,
    // which cannot be removed from it). Downloaded by a child process, which drops root's
    // right to write anywhere.
    void folderTrouble() {
        QFETCH(QString, change);
        QFETCH(QString, reason);
        QTemporaryDir top;
        const QString folder = top.filePath("out");
        QVERIFY(QDir().mkdir(folder));
        const QString finalName = folder + "/clip.mp4";
        // As root, the child must run as another user, since root could write into the folder
        // whatever its permissions.
        const bool root = geteuid() == 0;
        QStringList args{DLCHILD, server.url("/slow").toString(), finalName};
        if (root) {
            const uid_t nobody = 65534;
            // The output folder is handed to uid and gid 65534, and the top folder lets others
            // pass through it but neither list nor write it.
            QVERIFY(chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0);
            QVERIFY(QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner | QFile::ExeOther));
            // setpriv runs the child under uid and gid 65534 with no supplementary groups.
            args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + args;
        }
        QProcess child;
        // Without root the first argument, the helper's path, becomes the program itself.
        child.start(root ? "setpriv" : args.takeFirst(), args);
        QVERIFY(child.waitForStarted());
        // Waits until the child has written into the folder before taking it away.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(finalName + ".part").size() > 0, waitMs);
        // The folder is removed, or loses its write bits, while the child is still writing.
        if (change == "remove")
            QVERIFY(QDir(folder).removeRecursively());
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
        // The server runs in this thread: wait with the event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(child.state(), QProcess::NotRunning, waitMs);
        // The helper exits with 1 for any end other than Saved and prints the reason to standard
        // output.
        QCOMPARE(child.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), reason);
        QVERIFY(!QFile::exists(finalName));
        if (change == "read-only")
            QCOMPARE(QFileInfo(finalName + ".part").size(), 0);
    }

    void streamCompleteness_data() {
        QTest::addColumn<QStringList>("producer"); // a command that writes the file OUT
        // Where the file is cut: a number of bytes taken off the end, "moov" right before the
        // moov at the end, "moof3" right before the third fragment.
        QTest::addColumn<QString>("cutAt");
        // What the extractor said: "" nothing, "duration" the source's 12 s, "size" the
        // whole file's size.
        QTest::addColumn<QString>("told");
        QTest::addColumn<bool>("whole");
        // Two seconds of a 440 Hz tone as AAC, the common start of the MP4, faststart and FLV
        // producers.
        const QStringList sine{
            "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=2",
            "-c:a",   "aac"};
        const QStringList mp4 = sine + QStringList{"-f", "mp4", "OUT"};
        // faststart puts the moov at the front, so a cut in the media data leaves the moov intact.
        const QStringList faststart =
            sine + QStringList{"-f", "mp4", "-movflags", "+faststart", "OUT"};
        const QStringList flv = sine + QStringList{"-f", "flv", "OUT"};
        // Twelve seconds of audio in fragments of two.
        const QStringList fragments{"ffmpeg",
                                    "-v",
                                    "error",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=frequency=440:duration=12",
                                    "-c:a",
                                    "aac",
                                    "-f",
                                    "mp4",
                                    "-frag_duration",
                                    "2000000",
                                    "-movflags"};
        // Twelve seconds in fragments of two seconds: one form with a global index, the other with
        // nothing about the total length.
        const QStringList indexed = fragments + QStringList{"dash+global_sidx", "OUT"};
        const QStringList plain =
            fragments + QStringList{"frag_keyframe+empty_moov+default_base_moof", "OUT"};
        const QStringList announced{"gst-launch-1.0",
                                    "-q",
                                    "audiotestsrc",
                                    "num-buffers=516",
                                    "!",
                                    "audioconvert",
                                    "!",
                                    "avenc_aac",
                                    "!",
                                    "aacparse",
                                    "!",
                                    "mp4mux",
                                    "fragment-duration=2000",
                                    "!",
                                    "filesink",
                                    "location=OUT"};
        // cutAt 0 keeps the whole file; a number takes that many bytes off the end.
        QTest::newRow("MP4 whole") << mp4 << "0"
                                   << "" << true;
        QTest::newRow("MP4, last byte missing") << mp4 << "1"
                                                << "" << false;
        QTest::newRow("MP4, moov at the end missing") << mp4 << "2000"
                                                      << "" << false;
        QTest::newRow("MP4 ending right before its moov") << mp4 << "moov"
                                                          << "" << false;
        QTest::newRow("MP4 with moov first, whole") << faststart << "0"
                                                    << "" << true;
        QTest::newRow("MP4 with moov first, cut in mdat") << faststart << "3000"
                                                          << "" << false;
        QTest::newRow("FLV whole") << flv << "0"
                                   << "" << true;
        // An FLV missing only its last four bytes still counts as whole; one missing five is cut
        // into its last tag.
        QTest::newRow("FLV without the last tag size") << flv << "4"
                                                       << "" << true;
        QTest::newRow("FLV, last tag cut") << flv << "5"
                                           << "" << false;
        QTest::newRow("FLV cut deep") << flv << "3000"
                                      << "" << false;
        QTest::newRow("FLV cut between tags, the extractor's size") << flv << "2000"
                                                                    << "size" << false;
        QTest::newRow("fragments with an index, whole") << indexed << "0"
                                                        << "" << true;
        QTest::newRow("fragments with an index, cut between fragments") << indexed << "moof3"
                                                                        << "" << false;
        QTest::newRow("fragments with an announced duration, whole") << announced << "0"
                                                                     << "" << true;
        QTest::newRow("fragments with an announced duration, cut between fragments")
            << announced << "moof3"
            << "" << false;
        QTest::newRow("fragments alone, whole, the extractor's duration") << plain << "0"
                                                                          << "duration" << true;
        // With plain fragments and nothing told, a cut between fragments passes as whole; a
        // duration or size from the extractor catches it.
        QTest::newRow("fragments alone, cut between fragments: nothing tells") << plain << "moof3"
                                                                               << "" << true;
        QTest::newRow("fragments alone, cut between fragments, the extractor's duration")
            << plain << "moof3"
            << "duration" << false;
        QTest::newRow("fragments alone, cut between fragments, the extractor's size")
            << plain << "moof3"
            << "size" << false;
    }

    // A video whose end the server did not announce is whole only by its own structure and
    // what the extractor said of it.
    void streamCompleteness() {
        QFETCH(QStringList, producer);
        QFETCH(QString, cutAt);
        QFETCH(QString, told);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString path = dir.filePath("clip");
        // Every OUT in the command becomes the file's path.
        QStringList args = producer.replaceInStrings("OUT", path);
        const QString program = args.takeFirst();
        // The producing tool may be missing; then the row is skipped, not failed.
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP(qPrintable(program + " is not installed (tools/install-deps.sh installs it)"));
        QCOMPARE(QProcess::execute(program, args), 0);
        const QByteArray bytes = contents(path);
        // The offsets of the top-level boxes of each type, in file order.
        QHash<QString, QList<qsizetype>> at;
        qsizetype offset = 0;
        // Each tree line is read as depth, type and size, separated by spaces; only top-level
        // lines advance the offset, so offsets count from the start of the file.
        for (const QString &line : BoxView(bytes).tree()) {
            const QStringList fields = line.split(' ');
            if (fields[0] == "0") {
                at[fields[1]].append(offset);
                offset += fields[2].toLongLong();
            }
        }
        // Default cut: the size minus the number, so 2000 takes off the last 2000 bytes.
        qsizetype keep = bytes.size() - cutAt.toInt();
        if (cutAt == "moov") {
            QCOMPARE(at.value("moov").size(), 1);
            // The top-level boxes must cover the whole file, so the moov's offset is exact.
            QCOMPARE(offset, bytes.size());
            keep = at["moov"].first();
        } else if (cutAt == "moof3") {
            QVERIFY(at.value("moof").size() >= 5);
            // The third fragment's moof, at index 2; at least five are required so that fragments
            // remain on both sides of the cut.
            keep = at["moof"][2];
        }
        QFile file(path);
        // The file is shortened in place to keep bytes.
        QVERIFY(file.resize(keep));
        StreamCompleteness::Expected expected;
        // Expected carries what the extractor told: 12 seconds, or the size of the uncut file.
        if (told == "duration")
            expected.seconds = 12;
        else if (told == "size")
            expected.bytes = bytes.size();
        QCOMPARE(StreamCompleteness::isWhole(path, expected), whole);

        QFile text(dir.filePath("page"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("<html><body>gone</body></html>");
        text.close();
        // A small HTML page in place of the media is never whole, even when nothing is expected.
        QVERIFY(!StreamCompleteness::isWhole(text.fileName(), {}));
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
        // A file under the name plus another download's clip(1).mp4.part push the name on to
        // clip(2).mp4.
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
        Recorder rec;
        rec.attach(down.startDownload(server.url("/slow"), finalName));
        // Waits until data is being written, so the name is taken while the download runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(finalName + ".part").size() > 0, waitMs);
        QVERIFY(rec.ends.isEmpty());
        // Only the part file exists during the download.
        QCOMPARE(entries(dir), QStringList{"clip.mp4.part"});

        if (meanwhile.startsWith("file")) {
            QFile other(finalName);
            // NewOnly fails if the name already exists, so the file is made by the test after the
            // download started.
            QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
            other.write("someone else's");
        }
        if (meanwhile == "link")
            QVERIFY(QFile::link(linkTarget, finalName));
        if (meanwhile.endsWith("part")) {
            QFile other(dir.filePath("clip(1).mp4.part"));
            QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        }

        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        QCOMPARE(rec.ends[0].status, Status::Saved);
        // Ends under the first free name; the file or link already there is not replaced.
        QCOMPARE(rec.ends[0].path, dir.filePath(expected));
        QVERIFY(contents(dir.filePath(expected)) == TestHttpServer::standardBody());
        QVERIFY(!QFile::exists(finalName + ".part"));
        if (meanwhile.startsWith("file"))
            QCOMPARE(contents(finalName), QByteArray("someone else's"));
        if (meanwhile == "link") {
            QCOMPARE(QFileInfo(finalName).symLinkTarget(), linkTarget);
            // The link's target still does not exist: nothing was written through the link.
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
        // 252 characters fit as a file name, but the part name is 257 characters, beyond the usual
        // 255-byte limit for one name.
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
        // Hits before the start, to show that no request goes out.
        const int hits = server.hits("/ok");

        Downloader down;
        Recorder rec;
        rec.attach(down.startDownload(server.url("/ok"), finalName));
        // The failure is not reported from inside startDownload; the end comes later, through the
        // event loop.
        QVERIFY(rec.ends.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(rec.ends.size(), 1, waitMs);
        QCOMPARE(rec.ends[0].status, Status::Failed);
        QCOMPARE(rec.ends[0].failure, TransferResult::Failure::FileUnavailable);
        QCOMPARE(rec.ends[0].reason, reason);
        // Refused before any request was sent.
        QCOMPARE(server.hits("/ok"), hits);
        // The folder is as it was: nothing removed, replaced or written.
        QCOMPARE(entries(dir), before);
        if (kind == "leftover")
            QCOMPARE(contents(finalName + ".part"), QByteArray("old"));
        if (kind == "dangling")
            QVERIFY(!QFileInfo::exists(linkTarget));
        if (kind == "link")
            QCOMPARE(contents(linkTarget), QByteArray("precious"));
    }

    void contentRange_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("whole");
        // whole is true only for a range from 0 to total-1, as 0-9 of 10.
        QTest::newRow("whole") << QByteArray("bytes 0-9/10") << true << 0LL << 9LL << 10LL << true;
        QTest::newRow("rest") << QByteArray("bytes 5-9/10") << true << 5LL << 9LL << 10LL << false;
        QTest::newRow("short of the end")
            << QByteArray("bytes 0-8/10") << true << 0LL << 8LL << 10LL << false;
        // A total of * is read as -1.
        QTest::newRow("unknown total")
            << QByteArray("bytes 0-9/*") << true << 0LL << 9LL << -1LL << false;
        // Leading and trailing spaces and the unit's case are accepted.
        QTest::newRow("case and spaces")
            << QByteArray(" Bytes 0-9/10 ") << true << 0LL << 9LL << 10LL << true;
        QTest::newRow("last before first")
            << QByteArray("bytes 9-0/10") << false << 0LL << 0LL << 0LL << false;
        // With a total of 10 the last byte is 9, so a range ending at 10 is invalid.
        QTest::newRow("beyond the total")
            << QByteArray("bytes 0-10/10") << false << 0LL << 0LL << 0LL << false;
        QTest::newRow("negative") << QByteArray("bytes -1-9/10") << false << 0LL << 0LL << 0LL
                                  << false;
        QTest::newRow("unsatisfied")
            << QByteArray("bytes */10") << false << 0LL << 0LL << 0LL << false;
        QTest::newRow("other unit")
            << QByteArray("items 0-9/10") << false << 0LL << 0LL << 0LL << false;
        // Numbers beyond qint64 make the whole value invalid instead of wrapping.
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
        // Without Retry-After the pause doubles from 1000 ms: 1000, 2000 and 4000 after 0, 1 and 2
        // retries.
        QTest::newRow("first") << 0 << QByteArray() << 1000;
        QTest::newRow("second") << 1 << QByteArray() << 2000;
        QTest::newRow("third") << 2 << QByteArray() << 4000;
        // Retry-After is used only when it is longer than the doubled pause: 5 s wins over 1000
        // ms, while 1 s loses to 4000 ms.
        QTest::newRow("asked for longer") << 0 << QByteArray("5") << 5000;
        QTest::newRow("asked for shorter") << 2 << QByteArray("1") << 4000;
        // Held to the longest pause, 30 000 ms.
        QTest::newRow("asked for too long") << 0 << QByteArray("100") << 30000;
        // A number that overflows, a negative one, or words count as unreadable and give the
        // doubled pause, not the cap.
        QTest::newRow("asked for ages") << 0 << QByteArray("99999999999999999999") << 1000;
        QTest::newRow("negative") << 0 << QByteArray("-3") << 1000;
        QTest::newRow("words") << 0 << QByteArray("later") << 1000;
        // A date is measured from the fixed now: this one lies ten seconds later, giving 10 000; a
        // date already past falls back to the doubled pause.
        QTest::newRow("date in 10 s") << 0 << QByteArray("Fri, 02 Jan 2026 03:04:15 GMT") << 10000;
        QTest::newRow("date past") << 1 << QByteArray("Fri, 02 Jan 2026 03:00:00 GMT") << 2000;
    }

    void retryPlan() {
        QFETCH(int, retriesDone);
        QFETCH(QByteArray, retryAfter);
        const QDateTime now = QDateTime::fromString("2026-01-02T03:04:05Z", Qt::ISODate);
        // now is fixed, so the date rows do not depend on the clock; RetryPlan(1000, 30000) has a
        // first pause of 1000 ms and a longest of 30 000.
        QTEST(RetryPlan(1000, 30000).pauseMs(retriesDone, retryAfter, now), "pauseMs");
    }

    void retryableStatus() {
        // Server errors, 408 and 429 are retried; the other client errors listed, 416 included,
        // are not.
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
        // A change of host is allowed; only the scheme decides.
        QTest::newRow("http to https") << http << QUrl("https://b.example/") << true;
        QTest::newRow("https to https") << https << QUrl("https://b.example/") << true;
        QTest::newRow("http to http") << http << QUrl("http://b.example/") << true;
        // https to http is refused however the scheme is written.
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
        QCOMPARE(Transfer::mayRedirect(from, to), allowed);
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
