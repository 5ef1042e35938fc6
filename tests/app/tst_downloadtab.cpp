// The Download tab end to end: the real window on the offscreen platform, the test server
// playing the video service through CLIPWREN_INFO_ENDPOINT, real MP4 files made with ffmpeg
// and the music files read back with ffprobe.

#include "DownloadTabDriver.h"
#include "FfmpegTools.h"
#include "InfoPageParser.h"
#include "OffscreenMain.h"
#include "Settings.h"
#include "TestHttpServer.h"
#include "WorkingFolder.h"

#include <QBuffer>
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QProgressBar>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

// Upper bound in milliseconds for every wait on a job or on an entry's state.
const int waitMs = 30000;

// An unreadable or missing file reads as an empty array, so two missing files compare equal, while
// a missing file compared against real content fails.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open or a short write is recorded as a test failure; the macro returns only from this
// helper, and the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Files of the working folder other than the program's own.
QStringList leftFiles(const QString &folder = QStringLiteral(".")) {
    // Sorted by name so expected lists can be written in order; folders are listed too, so a stray
    // subfolder shows up as well.
    QStringList files =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    files.removeAll(QStringLiteral("config.dat"));
    files.removeAll(QStringLiteral("images"));
    return files;
}

// Reads format.tags.<name> from ffprobe's JSON; a missing level anywhere on the way gives an empty
// string.
QString tag(const QJsonObject &probe, const char *name) {
    return probe.value("format").toObject().value("tags").toObject().value(name).toString();
}

// A title as the service writes it: every byte of its UTF-8 outside letters, digits and
// "-._~" percent-encoded, spaces as "+".
QByteArray serviceEncoded(const QString &title) {
    // The space is excluded from percent-encoding so it can be turned into '+' afterwards: "Band -
    // Song" becomes "Band+-+Song", while each UTF-8 byte of a Cyrillic letter becomes a %XX
    // triple.
    return QUrl::toPercentEncoding(title, " ").replace(' ', '+');
}

// True only when the icon label has a picture that equals, pixel for pixel, the named file in the
// working folder's images directory.
bool showsPicture(const DownloadInfoBox *entry, const QString &name) {
    const QPixmap shown = entry->findChild<QLabel *>("iconlabel")->pixmap();
    return !shown.isNull() && shown.toImage() == QPixmap("images/" + name).toImage();
}

// The state line as a whole: an elided one keeps its full text in the tooltip.
QString fullStateText(const DownloadInfoBox *entry) {
    const QLabel *label = entry->findChild<QLabel *>("titlelabel");
    return label->toolTip().isEmpty() ? label->text() : label->toolTip();
}

// The entry's status line, where a failed job puts its reason.
QString reasonOf(const DownloadInfoBox *entry) {
    return entry->findChild<QLabel *>("statuslabel")->text();
}

// A folder no download can be written into: its permissions keep a normal user out, the
// immutable attribute keeps out root, who passes over permissions.
class ReadOnlyFolder {
public:
    // Only stores the path; nothing on disk changes until lock is called.
    explicit ReadOnlyFolder(const QString &path) : path(path) {}
    // Releasing in the destructor restores write access even when a QVERIFY or QSKIP leaves the
    // test early.
    ~ReadOnlyFolder() { release(); }
    // Copies are deleted so two objects cannot both undo the same lock.
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // False when the folder stays writable for this user.
    bool lock() {
        // Removing every write bit stops a normal user; root ignores those bits, so if a file can
        // still be made the immutable attribute is tried as well. immutable is recorded only when
        // chattr exits with 0, so release runs chattr -i only for a lock this object set.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        if (writable())
            immutable = QProcess::execute("chattr", {"+i", path}) == 0;
        return !writable();
    }
    void release() {
        // The immutable attribute is lifted first, since it also blocks permission changes; then
        // the owner's write bit returns. A second call finds the flag cleared and only resets the
        // permissions.
        if (immutable)
            QProcess::execute("chattr", {"-i", path});
        immutable = false;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
    }

private:
    // Tests by creating a file named probe inside the folder and removing it at once; a folder
    // that does not exist also counts as not writable.
    bool writable() const {
        QFile probe(path + "/probe");
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.remove();
        return true;
    }

    QString path;
    // True only while this object has set the immutable attribute.
    bool immutable = false;
};

} // namespace

// Each test builds its own server and working folder in init and its own window and driver in
// start, and cleanup tears all four down, so only the media made in initTestCase is shared between
// tests.
class DownloadTabTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void musicJob_data();
    void musicJob();
    void videoJob();
    void extractorJobs_data();
    void extractorJobs();
    void anotherSiteThroughTheRealExtractor();
    void entryActions();
    void linkForms_data();
    void linkForms();
    void titlesMakeNames_data();
    void titlesMakeNames();
    void failedConversionKeepsTheVideo();
    void pageOverTheLimit();
    void badOutputFolder_data();
    void badOutputFolder();
    void listShowsTheNewEntry();
    void closingMidDownloadLeavesNothing();
    void endNotifiedWhenInactive();
    void stallShowsWaiting_data();
    void stallShowsWaiting();
    void cutJob();
    void endStates_data();
    void endStates();
    void cancel_data();
    void cancel();
    void tenJobsRunAndTheRestWait();
    void removeFinished();
    void listGrowsPastTwentyLines();
    void pageFileTitle_data();
    void pageFileTitle();
    void entryFollowsItsJob();
    void folderLockedDuringJob();
    void warnings_data();
    void warnings();
    void badCutKeepsTabConsistent();
    void choices();
    void settingsWrittenAtEachRequest_data();
    void settingsWrittenAtEachRequest();
    void outputFolderDialog();

private:
    // Offers formats 22 and 37 of the source video under the given title for video id `id`;
    // both stream links pass one redirect.
    void offer(const QByteArray &id, const QString &title, const HttpResponse &stream);
    QByteArray page(const QString &title, const QList<std::pair<int, QByteArray>> &streams);
    HttpResponse source(int dripBytes = 0) const;
    void start(const QByteArray &config = QByteArray());
    // Requests a video, waits for its entry to finish and returns its state texts.
    QStringList runJob(const QString &link);
    QString fakeExtractor(const QByteArray &output, int exitCode);

    // Holds source.mp4, silent.mp4 and the extractor script with its answer file for the whole
    // run.
    QTemporaryDir media;
    QString sourceMp4;
    QString silentMp4;
    // Audio packets of source.mp4: a music file whose packets equal these had its AAC audio copied
    // unchanged.
    QList<Packet> sourcePackets;
    std::unique_ptr<TestHttpServer> server;
    // Information pages by video id. The server's /get_video_info route reads this hash at request
    // time, so a test may add or replace pages after init.
    QHash<QByteArray, HttpResponse> pages;
    std::unique_ptr<WorkingFolder> folder;
    std::unique_ptr<Tolvik> window;
    // The driver refers to the window, so cleanup resets it before the window.
    std::unique_ptr<DownloadTabDriver> tab;
};

// The whole run is skipped when the ffmpeg tools are missing. The source is 4 s of a 440 Hz tone
// with a 64×64 blue picture, encoded as MPEG-4 video with AAC audio; at 1024 samples per AAC frame
// and 44.1 kHz that is about 172 packets, hence the check for more than 100.
void DownloadTabTest::initTestCase() {
    const QString missing = FfmpegTools::missing();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    QVERIFY(media.isValid());
    sourceMp4 = media.filePath("source.mp4");
    const QString made =
        FfmpegTools::make({"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-f", "lavfi",
                           "-i", "color=c=blue:size=64x64:duration=4:rate=10", "-c:v", "mpeg4",
                           "-c:a", "aac", "-b:a", "64k", "-shortest", sourceMp4});
    QVERIFY2(made.isEmpty(), qPrintable(made));
    sourcePackets = FfmpegTools::audioPackets(sourceMp4);
    QVERIFY(sourcePackets.size() > 100);
    // A video without sound: nothing to convert into music.
    silentMp4 = media.filePath("silent.mp4");
    const QString silent =
        FfmpegTools::make({"-f", "lavfi", "-i", "color=c=red:size=64x64:duration=2:rate=10", "-c:v",
                           "mpeg4", "-an", silentMp4});
    QVERIFY2(silent.isEmpty(), qPrintable(silent));
}

// Each test gets a fresh server whose info route answers 404 for any id with no entry in pages.
// The environment variable sends the program's information requests to this server; the working
// folder is new for each test as well.
void DownloadTabTest::init() {
    server = std::make_unique<TestHttpServer>();
    QVERIFY(server->isListening());
    pages.clear();
    server->route("/get_video_info", [this](const HttpRequest &request) {
        HttpResponse missing;
        missing.status = 404;
        return pages.value(request.query("video_id"), missing);
    });
    qputenv("CLIPWREN_INFO_ENDPOINT", server->url(QString()).toEncoded());
    folder = std::make_unique<WorkingFolder>();
    WorkingFolder::addPictures();
}

// The driver goes before the window it refers to, the window before the working folder and the
// server, and the endpoint variable is cleared so it cannot carry into a later test.
void DownloadTabTest::cleanup() {
    tab.reset();
    window.reset();
    folder.reset();
    server.reset();
    qunsetenv("CLIPWREN_INFO_ENDPOINT");
}

// Config bytes, when given, are written as config.dat before the window is built, so the window
// starts from them; waiting for exposure means the window is shown and laid out before any test
// drives it.
void DownloadTabTest::start(const QByteArray &config) {
    if (!config.isEmpty())
        writeFile("config.dat", config);
    window = std::make_unique<Tolvik>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    tab = std::make_unique<DownloadTabDriver>(*window);
}

// Serves source.mp4 as video/mp4. dripBytes 0 sends it at once; a positive value sends that many
// bytes every 40 ms, so 6000 gives about 150 000 bytes a second.
HttpResponse DownloadTabTest::source(int dripBytes) const {
    HttpResponse response;
    response.file = sourceMp4;
    response.headers = {{"Content-Type", "video/mp4"}};
    response.dripBytes = dripBytes;
    response.dripIntervalMs = 40;
    return response;
}

// Each stream becomes url=<percent-encoded link>&sig=s<format>, the format also given as itag in
// the link's query; the entries are joined by commas and the whole list is percent-encoded again
// as url_encoded_fmt_stream_map. For format 22 at /hop/vid1/22 the link is the server's
// /hop/vid1/22?itag=22 and the signature s22. An empty stream list yields an empty map.
QByteArray DownloadTabTest::page(const QString &title,
                                 const QList<std::pair<int, QByteArray>> &streams) {
    const InfoPageParser encoder;
    QStringList entries;
    for (const auto &[format, path] : streams) {
        const QString address =
            server->url(QString::fromLatin1(path) + "?itag=" + QString::number(format)).toString();
        entries << "url=" + encoder.percentEncode(address) + "&sig=s" + QString::number(format);
    }
    return "status=ok&title=" + serviceEncoded(title) +
           "&url_encoded_fmt_stream_map=" + encoder.percentEncode(entries.join(',')).toUtf8() +
           "&x=1";
}

// Both hops answer 302 to /file/<id>/<format>, and both file routes serve the same response, so
// the hit counts of the /file routes are what tell which format a job took.
void DownloadTabTest::offer(const QByteArray &id, const QString &title,
                            const HttpResponse &stream) {
    HttpResponse info;
    info.body = page(title, {{22, "/hop/" + id + "/22"}, {37, "/hop/" + id + "/37"}});
    pages.insert(id, info);
    for (const QByteArray format : {"22", "37"}) {
        const QByteArray file = "/file/" + id + "/" + format;
        server->redirect("/hop/" + id + "/" + format, 302, file);
        server->route(file, stream);
    }
}

// Returns an empty list when the request made no entry, as with a rejected link. StateHistory
// records each state text of the entry from here on; a timeout appends "<timed out>" so the
// comparison that follows fails with the states reached so far in view.
QStringList DownloadTabTest::runJob(const QString &link) {
    tab->request(link);
    DownloadInfoBox *entry = tab->newest();
    if (!entry)
        return {};
    StateHistory history(entry);
    if (!QTest::qWaitFor([entry] { return entry->isFinished(); }, waitMs))
        return history.texts << "<timed out>";
    QTest::qWait(50); // the final state gets painted
    return history.texts;
}

// Titles of the form artist - song in several scripts; the artist and title tags must come from
// the two sides of the dash, whatever the script.
void DownloadTabTest::musicJob_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("song");
    QTest::addColumn<bool>("keep");

    QTest::newRow("latin, mp4 removed") << "Band - Song"
                                        << "Band"
                                        << "Song" << false;
    QTest::newRow("latin, mp4 kept") << "Band - Song"
                                     << "Band"
                                     << "Song" << true;
    QTest::newRow("cyrillic") << "Группа - Песня"
                              << "Группа"
                              << "Песня" << false;
    QTest::newRow("greek, kept") << "Μπάντα - Τραγούδι"
                                 << "Μπάντα"
                                 << "Τραγούδι" << true;
    QTest::newRow("japanese") << "バンド - 歌"
                              << "バンド"
                              << "歌" << false;
}

void DownloadTabTest::musicJob() {
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, song);
    QFETCH(bool, keep);
    start();
    tab->widget<QCheckBox>("cbKeep")->setChecked(keep);
    offer("vid1", title, source(6000));

    // The extra feature parameter after the id must not change the id that is read. Until the page
    // arrives the entry is named by the id vid1, afterwards by the title.
    const QStringList states = runJob("https://www.youtube.com/watch?v=vid1&feature=share");
    const QString shown = " - " + title;
    QCOMPARE(states, QStringList({"Page download - vid1", "Downloading" + shown, "Done" + shown}));
    // Equal audio packets show the AAC stream was copied, not re-encoded, and the kept MP4 is the
    // downloaded stream byte for byte.
    QVERIFY(showsPicture(tab->newest(), "ok.png"));

    const QString music = title + ".m4a";
    const QJsonObject probe = FfmpegTools::probe(music);
    QCOMPARE(tag(probe, "artist"), artist);
    QCOMPARE(tag(probe, "title"), song);
    QCOMPARE(FfmpegTools::audioPackets(music), sourcePackets);
    QCOMPARE(QFile::exists(title + ".mp4"), keep);
    if (keep)
        QCOMPARE(fileBytes(title + ".mp4"), fileBytes(sourceMp4));
    QCOMPARE(leftFiles(),
             keep ? QStringList({title + ".m4a", title + ".mp4"}) : QStringList({title + ".m4a"}));
    // The music request asks for format 22.
    QCOMPARE(server->hits("/file/vid1/22"), 1);
    QCOMPARE(server->hits("/file/vid1/37"), 0);
}

void DownloadTabTest::videoJob() {
    start();
    tab->widget<QRadioButton>("rbVideo")->click();
    offer("vid2", "Clip", source());

    // In video mode the downloaded MP4 is the only file left, named by the title and identical to
    // the source.
    QCOMPARE(runJob("https://youtu.be/vid2").last(), QString("Done - Clip"));
    QCOMPARE(leftFiles(), QStringList({"Clip.mp4"}));
    QCOMPARE(fileBytes("Clip.mp4"), fileBytes(sourceMp4));
    // The video request takes the better format, 37.
    QCOMPARE(server->hits("/file/vid2/37"), 1);
    QCOMPARE(server->hits("/file/vid2/22"), 0);
    // The signature the page gave travels with the stream request.
    for (const HttpRequest &request : server->requests()) {
        if (request.path == "/hop/vid2/37")
            QCOMPARE(request.query("signature"), QByteArray("s37"));
    }
}

// The extractor named by CLIPWREN_EXTRACTOR: a script that prints what it is given.
QString DownloadTabTest::fakeExtractor(const QByteArray &output, int exitCode) {
    // Writes the answer to a file and a shell script that prints it: to stdout with exit 0, or to
    // stderr with the given non-zero code, as a failing extractor would. The answer's path is
    // single-quoted inside the script, and only the owner may read, write and run it.
    const QString script = media.filePath("extractor.sh");
    const QString answer = media.filePath("answer.txt");
    writeFile(answer, output);
    writeFile(script, "#!/bin/sh\n" + QByteArray(exitCode == 0 ? "cat '" : "cat >&2 '") +
                          answer.toUtf8() + "'\nexit " + QByteArray::number(exitCode) + "\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// URL in each answer is a placeholder replaced with the server's address before the script is
// written. The music rows expect the m4a audio format 140 at /audio, the video row the progressive
// format 18 with audio and video; the video-only 137 and the Opus 251 are never fetched. fetched
// names the one stream route expected to be hit, once.
void DownloadTabTest::extractorJobs_data() {
    QTest::addColumn<bool>("video");
    QTest::addColumn<QByteArray>("extractorSays");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("fetched"); // the one stream route the server served

    // Formats as the service lists them: DASH audio, Opus, video only, progressive MP4.
    const QByteArray formats =
        R"({"title": "Band - Song", "thumbnail": "URL/cover.jpg", "formats": [
        {"format_id": "140", "url": "URL/audio", "ext": "m4a", "protocol": "https",
         "acodec": "mp4a.40.2", "vcodec": "none", "abr": 129,
         "http_headers": {"Cookie": "c=1", "User-Agent": "UA"}},
        {"format_id": "251", "url": "URL/opus", "ext": "webm", "protocol": "https",
         "acodec": "opus", "vcodec": "none", "abr": 140},
        {"format_id": "137", "url": "URL/videoonly", "ext": "mp4", "protocol": "https",
         "acodec": "none", "vcodec": "avc1", "height": 1080},
        {"format_id": "18", "url": "URL/progressive", "ext": "mp4", "protocol": "https",
         "acodec": "mp4a.40.2", "vcodec": "avc1", "height": 360}]})";
    const QStringList done = {"Finding video - watch", "Downloading - Band - Song",
                              "Done - Band - Song"};
    QTest::newRow("music: the audio alone")
        << false << formats << 0 << done << QString() << QStringList{"Band - Song.m4a"}
        << QByteArray("/audio");
    // Only /cover.jpg is routed, so the renamed cover answers 404 and the job still ends Done,
    // with that failure as its reason.
    QByteArray coverless = formats;
    coverless.replace("URL/cover.jpg", "URL/nocover.jpg");
    QTest::newRow("music: a cover that is not there")
        << false << coverless << 0 << done
        << QString("The music file has no cover art: HTTP 404 Not Found")
        << QStringList{"Band - Song.m4a"} << QByteArray("/audio");
    QTest::newRow("video: the progressive MP4")
        << true << formats << 0
        << QStringList{"Finding video - watch", "Downloading - Band - Song", "Done - Band - Song"}
        << QString() << QStringList{"Band - Song.mp4"} << QByteArray("/progressive");
    // With only an Opus stream the job ends with no links found, and the reason lists what was
    // offered as format, extension and codec.
    QTest::newRow("nothing usable")
        << false
        << QByteArray(R"({"title": "Opus only", "formats": [{"format_id": "251", "url": "URL/opus",
            "ext": "webm", "protocol": "https", "acodec": "opus", "vcodec": "none"}]})")
        << 0 << QStringList{"Finding video - watch", "No links found - Opus only"}
        << QString("Offered: 251 webm opus") << QStringList() << QByteArray();
    // The non-zero exit sends this line to stderr; the reason shown is just its message part,
    // Video unavailable, and no file is written.
    QTest::newRow("the extractor's own error")
        << false << QByteArray("ERROR: [generic] watch: Video unavailable\n") << 1
        << QStringList{"Finding video - watch", "Error downloading - watch"}
        << QString("Video unavailable") << QStringList() << QByteArray();
}

// Links of other sites go to the extractor program; the job fetches only the stream it
// chose, with that stream's own headers.
void DownloadTabTest::extractorJobs() {
    QFETCH(bool, video);
    QFETCH(QByteArray, extractorSays);
    QFETCH(int, exitCode);
    QFETCH(QStringList, states);
    QFETCH(QString, reason);
    QFETCH(QStringList, files);
    QFETCH(QByteArray, fetched);
    // The /audio route serves a fragmented, audio-only copy of the source made by stream copy;
    // every other stream route serves the full source.
    const QString dash = media.filePath("dash-audio.mp4");
    QVERIFY(FfmpegTools::make({"-i", sourceMp4, "-vn", "-c:a", "copy", "-movflags",
                               "frag_keyframe+empty_moov+default_base_moof", dash})
                .isEmpty());
    for (const char *route : {"/audio", "/opus", "/videoonly", "/progressive"}) {
        HttpResponse stream;
        stream.file = QByteArray(route) == "/audio" ? dash : sourceMp4;
        server->route(route, stream);
    }
    // A 32×32 red JPEG is written into the cover response's body through a QBuffer.
    HttpResponse cover;
    {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QBuffer jpeg(&cover.body);
        jpeg.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&jpeg, "JPEG"));
    }
    server->route("/cover.jpg", cover);
    // Every URL placeholder gets the server's address before the script is written.
    extractorSays.replace("URL", server->url(QString()).toEncoded());
    qputenv("CLIPWREN_EXTRACTOR", fakeExtractor(extractorSays, exitCode).toUtf8());
    start();
    if (video)
        tab->widget<QRadioButton>("rbVideo")->click();

    const QStringList seen = runJob(server->url("/watch").toString());
    // Unset straight after the run so the remaining tests see no extractor.
    qunsetenv("CLIPWREN_EXTRACTOR");
    QCOMPARE(seen, states);
    QCOMPARE(reasonOf(tab->newest()), reason);
    QCOMPARE(leftFiles(), files);
    // Exactly the expected route is hit once, and every other stream route never.
    for (const char *route : {"/audio", "/opus", "/videoonly", "/progressive"})
        QCOMPARE(server->hits(route), QByteArray(route) == fetched ? 1 : 0);
    // The chosen stream's own http_headers, Cookie and User-Agent, travel with its request.
    if (fetched == "/audio") {
        for (const HttpRequest &request : server->requests()) {
            if (request.path == "/audio") {
                QCOMPARE(request.header("Cookie"), QByteArray("c=1"));
                QCOMPARE(request.header("User-Agent"), QByteArray("UA"));
            }
        }
        // The audio copied whole: the music file's packets are the stream's.
        QCOMPARE(FfmpegTools::audioPackets("Band - Song.m4a"), FfmpegTools::audioPackets(dash));
        // The cover art as a second reader sees it: an attached JPEG picture.
        QProcess probe;
        probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name", "-of",
                                "csv=p=0", "Band - Song.m4a"});
        QVERIFY(probe.waitForFinished(30000));
        const QByteArray codecs = probe.readAllStandardOutput();
        // ffprobe names an attached JPEG stream mjpeg; it is present exactly when the row expects
        // no reason, that is, when the cover could be fetched.
        QCOMPARE(codecs.contains("mjpeg"), reason.isEmpty());
    }
}

// The real extractor reads a page of another site that holds an HTML5 video.
void DownloadTabTest::anotherSiteThroughTheRealExtractor() {
    // Skipped without yt-dlp on the PATH. The page holds a plain video element pointing at the
    // source, and the state line names the page by its last path segment until the extractor
    // answers. The file name comes from the extractor, so only the extension and the audio packets
    // are checked.
    if (QStandardPaths::findExecutable("yt-dlp").isEmpty())
        QSKIP("yt-dlp is not installed");
    HttpResponse clip;
    clip.file = sourceMp4;
    clip.headers = {{"Content-Type", "video/mp4"}};
    server->route("/media/clip.mp4", clip);
    HttpResponse html;
    html.headers = {{"Content-Type", "text/html"}};
    html.body = "<html><head><title>Holiday</title></head><body>"
                "<video src=\"/media/clip.mp4\"></video></body></html>";
    server->route("/holiday.html", html);
    start();

    const QStringList seen = runJob(server->url("/holiday.html").toString());
    QCOMPARE(seen.first(), QString("Finding video - holiday.html"));
    QVERIFY2(seen.last().startsWith("Done - "), qPrintable(seen.join(" | ")));
    const QStringList files = leftFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY(files[0].endsWith(".m4a"));
    QCOMPARE(FfmpegTools::audioPackets(files[0]), sourcePackets);
}

// A finished entry names the file it wrote and offers what can be done with it; a failed one
// offers Retry, which runs the job again in the same entry.
void DownloadTabTest::entryActions() {
    using Action = DownloadInfoBox::Action;
    // An existing Song.m4a makes the new file Song(1); the old one is left as it was.
    writeFile("Song.m4a", "old");
    start();
    offer("s1", "Song", source());
    QCOMPARE(runJob("https://youtu.be/s1").last(), QString("Done - Song(1)"));
    DownloadInfoBox *done = tab->newest();
    // A finished entry offers Open, ShowInFolder, CopyLink and Remove, in that order.
    QCOMPARE(done->actions(),
             QList<Action>({Action::Open, Action::ShowInFolder, Action::CopyLink, Action::Remove}));
    // Ctrl+C on a finished entry puts the link the job was requested with on the clipboard.
    done->setFocus();
    QTest::keyClick(done, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("https://youtu.be/s1"));

    // No page for it yet: the job fails, and its bar is not left full.
    QCOMPARE(runJob("https://youtu.be/f1").last(), QString("Error downloading - f1"));
    DownloadInfoBox *failed = tab->newest();
    const auto *bar = failed->findChild<QProgressBar *>("progressbar");
    // Either the bar is busy, maximum 0, or short of full.
    QVERIFY(bar->maximum() == 0 || bar->value() < bar->maximum());
    QVERIFY(failed->actions().contains(Action::Retry));
    // The page is offered only now, so the retry succeeds where the first run failed. F5 restarts
    // the job in the same entry: the entry is running again and the count stays at two.
    offer("f1", "Later", source(6000));
    failed->setFocus();
    QTest::keyClick(failed, Qt::Key_F5);
    QVERIFY(!failed->isFinished());
    QCOMPARE(tab->entries().size(), 2);
    // While the retried job runs the window title counts it; once it ends the title is the bare
    // program name again.
    QTRY_VERIFY_WITH_TIMEOUT(window->windowTitle().contains("1 running"), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(failed->isFinished(), waitMs);
    QCOMPARE(tab->stateText(failed), QString("Done - Later"));
    QCOMPARE(window->windowTitle(), QString("Clipwren"));
    QVERIFY(QFile::exists("Later.m4a"));

    // Delete removes a finished entry and the line beside it.
    done->setFocus();
    QTest::keyClick(done, Qt::Key_Delete);
    QTRY_COMPARE(tab->entries().size(), 1);
    // Only the remaining entry is in the list layout, with no separator line left over.
    QCOMPARE(tab->listLayout()->count(), 1);
}

// Cutting applies to music. The fields ask for 0:01.000 to 0:03.000, two seconds of audio.
void DownloadTabTest::cutJob() {
    start();
    offer("vid3", "Cut Song", source());
    tab->widget<QCheckBox>("cbCut2")->click();
    QVERIFY(tab->widget<QGroupBox>("gbStart_2")->isEnabled());
    const std::pair<const char *, const char *> fields[] = {
        {"ptStartMin_2", "0"}, {"ptStartSec_2", "1"}, {"ptStartMs_2", "0"},
        {"ptStopMin_2", "0"},  {"ptStopSec_2", "3"},  {"ptStopMs_2", "0"}};
    for (const auto &[name, value] : fields)
        tab->widget<QLineEdit>(name)->setText(value);

    QCOMPARE(runJob("https://www.youtube.com/watch?v=vid3").last(), QString("Done - Cut Song"));
    QCOMPARE(leftFiles(), QStringList({"Cut Song.m4a"}));
    const QList<Packet> kept = FfmpegTools::audioPackets("Cut Song.m4a");
    // 2 s of 1024-sample AAC frames at 44.1 kHz is about 86 frames.
    QVERIFY2(kept.size() > 80 && kept.size() < 95, qPrintable(QString::number(kept.size())));
    // About 43 AAC frames make one second, so a first kept packet past index 30 shows the cut
    // starts near 1 s; the kept packets then form one unbroken run of source packets, copied
    // without re-encoding.
    const qsizetype first = sourcePackets.indexOf(kept.first());
    QVERIFY(first > 30);
    QCOMPARE(kept, sourcePackets.mid(first, kept.size()));
}

// Six link forms carrying the same id, some with extra query parameters around it.
void DownloadTabTest::linkForms_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("watch") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=3";
    QTest::newRow("mobile watch") << "https://m.youtube.com/watch?v=dQw4w9WgXcQ";
    QTest::newRow("share button") << "https://youtu.be/dQw4w9WgXcQ?si=AbC_12";
    QTest::newRow("shorts") << "https://www.youtube.com/shorts/dQw4w9WgXcQ";
    QTest::newRow("embed") << "https://www.youtube.com/embed/dQw4w9WgXcQ?start=4";
    QTest::newRow("live") << "https://www.youtube.com/live/dQw4w9WgXcQ?feature=share";
}

void DownloadTabTest::linkForms() {
    QFETCH(QString, link);
    start();
    tab->widget<QRadioButton>("rbVideo")->click();
    offer("dQw4w9WgXcQ", "Clip", source());

    QCOMPARE(runJob(link).last(), QString("Done - Clip"));
    QCOMPARE(leftFiles(), QStringList({"Clip.mp4"}));
    // Whatever the form, exactly one information request goes out, and it carries that id.
    QCOMPARE(server->hits("/get_video_info"), 1);
    QCOMPARE(server->requests().first().query("video_id"), QByteArray("dQw4w9WgXcQ"));
}

// name is what both files are called. "(Official Video)" is dropped, titles that look like file
// names are kept whole, an empty title or one of dots alone falls back to the id vid7, control
// characters are removed (the tab after Band leaves "Band- Song"), runs of spaces shrink to one
// with the ends trimmed, and 84 CJK characters are cut to 82. Artist and song tags stay empty for
// titles without an artist part.
void DownloadTabTest::titlesMakeNames_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name"); // of both files, before their extensions
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("song");

    QTest::newRow("cyrillic") << "Группа - Песня"
                              << "Группа - Песня"
                              << "Группа"
                              << "Песня";
    QTest::newRow("japanese") << "バンド - 夜に駆ける"
                              << "バンド - 夜に駆ける"
                              << "バンド"
                              << "夜に駆ける";
    QTest::newRow("official video") << "Band - Song (Official Video)"
                                    << "Band - Song"
                                    << "Band"
                                    << "Song";
    QTest::newRow("text file name") << "notes.txt"
                                    << "notes.txt"
                                    << ""
                                    << "";
    QTest::newRow("video file name") << "clip.mp4"
                                     << "clip.mp4"
                                     << ""
                                     << "";
    QTest::newRow("empty") << ""
                           << "vid7"
                           << ""
                           << "";
    QTest::newRow("one dot") << "."
                             << "vid7"
                             << ""
                             << "";
    QTest::newRow("two dots") << ".."
                              << "vid7"
                              << ""
                              << "";
    QTest::newRow("three dots") << "..."
                                << "vid7"
                                << ""
                                << "";
    QTest::newRow("control characters") << "Band\t- Song\x1b\n"
                                        << "Band- Song"
                                        << "Band"
                                        << "Song";
    QTest::newRow("spaces") << "  Band  -   Song  "
                            << "Band - Song"
                            << "Band"
                            << "Song";
    const QString cjk(84, QChar(0x6B4C));
    QTest::newRow("84 CJK characters") << cjk << cjk.left(82) << ""
                                       << "";
}

void DownloadTabTest::titlesMakeNames() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, artist);
    QFETCH(QString, song);
    start();
    // Keep is on, so both the music file and the downloaded video remain.
    tab->widget<QCheckBox>("cbKeep")->setChecked(true);
    offer("vid7", title, source());

    runJob("https://youtu.be/vid7");
    QCOMPARE(fullStateText(tab->newest()), "Done - " + name);
    QCOMPARE(leftFiles(), QStringList({name + ".m4a", name + ".mp4"}));
    QCOMPARE(fileBytes(name + ".mp4"), fileBytes(sourceMp4));
    const QJsonObject probe = FfmpegTools::probe(name + ".m4a");
    QCOMPARE(tag(probe, "artist"), artist);
    QCOMPARE(tag(probe, "title"), song);
    QCOMPARE(FfmpegTools::audioPackets(name + ".m4a"), sourcePackets);

    // The same video again is counted, not written over.
    runJob("https://youtu.be/vid7");
    // The second file takes a "(1)" suffix after the name is cut to 81 characters: the
    // 82-character CJK name becomes 81 characters plus the suffix, 84 in all, while shorter names
    // keep every character.
    QCOMPARE(fullStateText(tab->newest()), "Done - " + name.left(81) + "(1)");
    QCOMPARE(leftFiles().size(), 4);
}

// A video without sound has nothing to convert; the job ends in Error converting, with the failed
// picture and the converter's message as both reason and tooltip, even though keep is off.
void DownloadTabTest::failedConversionKeepsTheVideo() {
    start();
    tab->widget<QCheckBox>("cbKeep")->setChecked(false);
    HttpResponse silent = source();
    silent.file = silentMp4;
    offer("mute", "Band - Mute", silent);

    const QStringList states = runJob("https://www.youtube.com/watch?v=mute");
    QCOMPARE(states, QStringList({"Page download - mute", "Downloading - Band - Mute",
                                  "Error converting - Band - Mute"}));
    DownloadInfoBox *entry = tab->newest();
    QVERIFY(showsPicture(entry, "failed.png"));
    QCOMPARE(reasonOf(entry), QString("No AAC audio in this MP4 file !"));
    QCOMPARE(entry->toolTip(), QString("No AAC audio in this MP4 file !"));
    // The video is all the user has of this job: it stays, whole.
    QCOMPARE(leftFiles(), QStringList({"Band - Mute.mp4"}));
    QCOMPARE(fileBytes("Band - Mute.mp4"), fileBytes(silentMp4));
}

void DownloadTabTest::pageOverTheLimit() {
    start();
    HttpResponse huge;
    // The page is padded by 9 MiB, beyond the 8 MB limit the reason names, so the job stops at the
    // page: no stream request, no file left, and the folder button usable again.
    huge.body = page("Huge", {{22, "/huge22"}}) + "&pad=" + QByteArray(9 * 1024 * 1024, 'p');
    pages.insert("huge", huge);
    server->route("/huge22", source());

    QCOMPARE(runJob("https://www.youtube.com/watch?v=huge").last(),
             QString("Error downloading - huge"));
    DownloadInfoBox *entry = tab->newest();
    QCOMPARE(reasonOf(entry), QString("The information page is larger than 8 MB"));
    QVERIFY(showsPicture(entry, "failed.png"));
    QCOMPARE(leftFiles(), QStringList());
    QCOMPARE(server->hits("/huge22"), 0);
    QVERIFY(tab->folderButton()->isEnabled());
}

// %1 is filled with the folder path, which ends in a slash.
void DownloadTabTest::badOutputFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << "missing"
                             << "The output folder %1 does not exist. Choose another folder.";
    QTest::newRow("a file") << "file"
                            << "The output folder %1 is not a folder. Choose another folder.";
    QTest::newRow("read-only") << "read-only"
                               << "Cannot write into the output folder %1. Choose another folder.";
}

void DownloadTabTest::badOutputFolder() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    const QString dir = QDir::current().absoluteFilePath("out") + "/";
    // Made before any change so its destructor restores write access on every exit, also in the
    // rows that never lock.
    ReadOnlyFolder readOnly(dir);
    if (kind == "file")
        writeFile(QDir::current().absoluteFilePath("out"), "not a folder");
    if (kind == "read-only") {
        QVERIFY(QDir().mkdir("out"));
        if (!readOnly.lock())
            QSKIP("this user can write into any folder");
    }
    // The config points the program at out in music mode.
    start("AUDIO=y\nDIR=" + dir.toUtf8() + "\nKEEPFLV=n\n");
    offer("vid", "Song", source());

    // Collects each warning box shown while it exists, so its text and buttons can be checked
    // afterwards.
    WarningAnswerer answerer;
    const QString link = "https://www.youtube.com/watch?v=vid";
    tab->request(link);
    // A rejected folder leaves the link in its field, makes no entry and keeps both buttons
    // usable.
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].text, text.arg(dir));
    QVERIFY(answerer.seen[0].onlyOkAndDefault);
    QCOMPARE(tab->link()->text(), link);
    QVERIFY(tab->entries().isEmpty());
    QVERIFY(tab->getButton()->isEnabled());
    QVERIFY(tab->folderButton()->isEnabled());
    // The short wait gives a stray information request time to reach the server before zero hits
    // is checked.
    QTest::qWait(50);
    QCOMPARE(server->hits("/get_video_info"), 0);

    // Once the folder is usable, the same link starts.
    readOnly.release();
    // Write access returns and out becomes a plain folder; in video mode the same link now runs to
    // the end.
    QFile::remove(QDir::current().absoluteFilePath("out"));
    QDir().mkdir("out");
    tab->widget<QRadioButton>("rbVideo")->click();
    QCOMPARE(runJob(link).last(), QString("Done - Song"));
    QCOMPARE(leftFiles("out"), QStringList({"Song.mp4"}));
}

// Each page stops after 10 bytes, so every job stays running and six entries pile up. After each
// request the newest entry must lie inside the viewport, with 10 pixels of slack at the bottom; a
// failure reports the position and the scroll state.
void DownloadTabTest::listShowsTheNewEntry() {
    start();
    HttpResponse stalledPage;
    stalledPage.body = page("Never", {});
    stalledPage.stallAfter = 10;
    pages.insert("wait", stalledPage);
    QScrollArea *area = tab->widget<QScrollArea>("scrollAreaDownloads");
    for (int i = 0; i < 6; ++i) {
        tab->request("https://www.youtube.com/watch?v=wait");
        QTest::qWait(20);
        // The newest entry lies wholly inside the visible part of the list.
        DownloadInfoBox *entry = tab->newest();
        const QPoint top = entry->mapTo(area->viewport(), QPoint(0, 0));
        QVERIFY2(top.y() >= 0 && top.y() + entry->height() <= area->viewport()->height() + 10,
                 qPrintable(QString("%1: entry at %2, viewport %3, scrolled %4 of %5")
                                .arg(i)
                                .arg(top.y())
                                .arg(area->viewport()->height())
                                .arg(area->verticalScrollBar()->value())
                                .arg(area->verticalScrollBar()->maximum())));
    }
    // By the last entry the list has had to scroll.
    QVERIFY(area->verticalScrollBar()->value() > 0);
}

void DownloadTabTest::closingMidDownloadLeavesNothing() {
    start();
    // The stream sends 2000 bytes every 40 ms and stops at 20 000, so the job stays in Downloading
    // with a part file on disk; a non-empty status line shows data has arrived. Destroying the
    // window then must remove the part file and leave nothing else.
    HttpResponse stall = source(2000);
    stall.stallAfter = 20000;
    offer("slow", "Slow", stall);
    tab->request("https://www.youtube.com/watch?v=slow");
    QTRY_COMPARE_WITH_TIMEOUT(tab->stateText(tab->newest()), QString("Downloading - Slow"), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!reasonOf(tab->newest()).isEmpty(), waitMs);

    tab.reset();
    window.reset();
    QCOMPARE(leftFiles(), QStringList());
}

void DownloadTabTest::stallShowsWaiting_data() {
    // 0 stalls before the first byte; 20 000 stops after that many bytes.
    QTest::addColumn<int>("sent");
    QTest::newRow("nothing") << 0;
    QTest::newRow("a first burst") << 20000;
}

// A stream that goes quiet shows what it got, if anything (not the page's full bar), then
// how long it has waited.
void DownloadTabTest::stallShowsWaiting() {
    QFETCH(int, sent);
    start();
    HttpResponse stall = source();
    stall.stallAfter = sent;
    offer("slow", "Slow", stall);
    tab->request("https://www.youtube.com/watch?v=slow");
    QTRY_COMPARE_WITH_TIMEOUT(tab->stateText(tab->newest()), QString("Downloading - Slow"), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(reasonOf(tab->newest()).startsWith("waiting for data ("), waitMs);
    const auto *bar = tab->newest()->findChild<QProgressBar *>("progressbar");
    if (sent == 0) {
        // With nothing received the bar stays below one percent of its range instead of showing
        // the page's full bar.
        QVERIFY(bar->value() < bar->maximum() / 100);
    } else {
        QVERIFY(bar->maximum() > 0);
        // The bar counts the bytes received against the file size: value = maximum × 20 000 /
        // size, the product formed in 64 bits so it cannot overflow an int.
        QCOMPARE(bar->value(), int(qint64(bar->maximum()) * sent / QFileInfo(sourceMp4).size()));
    }
}

namespace {

// The desktop's notification service, on a private session bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList seen; // "summary: body"

public slots:
    // Exported under the org.freedesktop.Notifications interface; Notify takes the eight arguments
    // that interface defines, records only summary and body, and returns the count so far as the
    // id, so ids start at 1.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int) {
        seen << summary + ": " + body;
        return uint(seen.size());
    }
};

} // namespace

// A job that ends while the window is not the active one is told on the desktop; one that
// ends while the user looks at the window is not.
void DownloadTabTest::endNotifiedWhenInactive() {
    // Its socket goes into a folder of the test's own, removed with it.
    QTemporaryDir busFolder;
    // A private session bus keeps the test off the user's desktop; --print-address=1 writes the
    // bus address to standard output, read as the first line.
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1",
                              "--address=unix:dir=" + busFolder.path()});
    if (!bus.waitForStarted())
        QSKIP("dbus-daemon is not installed");
    QVERIFY(bus.waitForReadyRead(5000));
    const QByteArray address = bus.readLine().trimmed();
    // The variable sends the program's session-bus connection to this bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    FakeNotifications service;
    {
        // A separate named connection registers the service and exports Notify; the handle leaving
        // scope does not close it, which only disconnectFromBus does.
        QDBusConnection desktop = QDBusConnection::connectToBus(QString(address), "desktop");
        QVERIFY(desktop.registerService("org.freedesktop.Notifications"));
        QVERIFY(desktop.registerObject("/org/freedesktop/Notifications", &service,
                                       QDBusConnection::ExportAllSlots));
    }

    start();
    offer("away", "Away", source());
    // Activating another window leaves the program's window inactive, the case that must notify.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    tab->request("https://www.youtube.com/watch?v=away");
    QTRY_COMPARE_WITH_TIMEOUT(tab->stateText(tab->newest()), QString("Done - Away"), waitMs);
    // Exactly one notification, naming the finished music file.
    QTRY_COMPARE_WITH_TIMEOUT(service.seen, QStringList{"Download finished: Away.m4a"}, waitMs);

    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    offer("here", "Here", source());
    tab->request("https://www.youtube.com/watch?v=here");
    QTRY_COMPARE_WITH_TIMEOUT(tab->stateText(tab->newest()), QString("Done - Here"), waitMs);
    // The pause gives a late notification time to arrive before the count is checked.
    QTest::qWait(200);
    QCOMPARE(service.seen.size(), 1);

    // The bus variable is cleared and the named connection closed before the daemon stops.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection::disconnectFromBus("desktop");
    bus.terminate();
    QVERIFY(bus.waitForFinished());
}

// reason is how the shown reason starts; an empty one means any non-empty reason for a failure and
// none for Done. Music mode finds nothing usable among formats 84 and 85, while video mode takes
// them and ends Done.
void DownloadTabTest::endStates_data() {
    QTest::addColumn<QByteArray>("video");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("reason"); // how the shown reason starts

    QTest::newRow("music, only formats 84 and 85") << QByteArray("music") << "watch?v=old"
                                                   << "No links found - Old"
                                                   << "The page offers no stream for music";
    QTest::newRow("video, only formats 84 and 85") << QByteArray("video") << "watch?v=old"
                                                   << "Done - Old"
                                                   << "";
    QTest::newRow("page without streams") << QByteArray("music") << "watch?v=gone"
                                          << "No links found - gone"
                                          << "This video is unavailable.";
    QTest::newRow("page not found") << QByteArray("music") << "watch?v=unknown"
                                    << "Error downloading - unknown"
                                    << "HTTP 404 Not Found";
    QTest::newRow("stream fails") << QByteArray("music") << "watch?v=broken"
                                  << "Error downloading - Broken"
                                  << "HTTP 500";
    QTest::newRow("stream cut short") << QByteArray("video") << "watch?v=short"
                                      << "Error downloading - Short"
                                      << "";
    QTest::newRow("web page instead of the video") << QByteArray("video") << "watch?v=html"
                                                   << "Error downloading - Unavailable"
                                                   << "The service sent a text page, not the video";
    QTest::newRow("web page instead of the music") << QByteArray("music") << "watch?v=html"
                                                   << "Error downloading - Unavailable"
                                                   << "The service sent a text page, not the video";
    QTest::newRow("video bytes sent as text") << QByteArray("video") << "watch?v=astext"
                                              << "Error downloading - As Text"
                                              << "The service sent a text page, not the video";
    QTest::newRow("neither text nor video") << QByteArray("video") << "watch?v=noise"
                                            << "Error downloading - Noise"
                                            << "The download is not an MP4 or FLV video";
    // A link with no video id fails before any request, so the state line carries no name.
    QTest::newRow("link without id") << QByteArray("music") << "feed/trending"
                                     << "Error downloading"
                                     << "The link names no video";
}

void DownloadTabTest::endStates() {
    QFETCH(QByteArray, video);
    QFETCH(QString, link);
    QFETCH(QString, state);
    QFETCH(QString, reason);
    start();
    if (video == "video")
        tab->widget<QRadioButton>("rbVideo")->click();

    // Every fixture is built for each row: a page with formats 84 and 85 only, a failing page, a
    // stream answering 500, a stream closed after 5000 bytes, an HTML page, the source sent as
    // text/plain, and bytes that are neither text nor video.
    HttpResponse old;
    old.body = page("Old", {{84, "/old84"}, {85, "/old85"}});
    pages.insert("old", old);
    server->route("/old84", source());
    HttpResponse gone;
    gone.body = "status=fail&errorcode=150&reason=This+video+is+unavailable.";
    pages.insert("gone", gone);
    offer("broken", "Broken", [] {
        HttpResponse error;
        error.status = 500;
        return error;
    }());
    HttpResponse cut = source();
    cut.closeAfter = 5000;
    offer("short", "Short", cut);
    HttpResponse html;
    html.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    html.body = "<!DOCTYPE html><html><body>This video is unavailable</body></html>";
    offer("html", "Unavailable", html);
    HttpResponse asText = source();
    asText.headers = {{"Content-Type", "text/plain"}};
    offer("astext", "As Text", asText);
    HttpResponse noise;
    noise.headers = {{"Content-Type", "video/mp4"}};
    noise.body = QByteArray("\x00\x01\x02\x03garbage", 11) + QByteArray(5000, '\xff');
    offer("noise", "Noise", noise);

    QCOMPARE(runJob("https://www.youtube.com/" + link).last(), state);
    // Only a Done end leaves a file; a failed end removes what it wrote.
    QCOMPARE(leftFiles(), state.startsWith("Done") ? QStringList({"Old.mp4"}) : QStringList());
    QVERIFY(tab->getButton()->isEnabled());
    QVERIFY(tab->folderButton()->isEnabled());

    // Every end: its picture, the bar at rest, the title kept (above), the reason shown.
    DownloadInfoBox *entry = tab->newest();
    QVERIFY(showsPicture(entry, state.startsWith("Done") ? "ok.png" : "failed.png"));
    // An ended bar has a real range again, never the busy state.
    QVERIFY(entry->findChild<QProgressBar *>("progressbar")->maximum() > 0);
    QVERIFY(!tab->cancelButton(entry)->isEnabled());
    if (state.startsWith("Done")) {
        QCOMPARE(reasonOf(entry), QString());
    } else if (reason.isEmpty()) {
        QVERIFY(!reasonOf(entry).isEmpty());
    } else {
        QVERIFY2(reasonOf(entry).startsWith(reason), qPrintable(reasonOf(entry)));
        QVERIFY2(entry->toolTip().startsWith(reason), qPrintable(entry->toolTip()));
    }
}

void DownloadTabTest::cancel_data() {
    QTest::addColumn<bool>("duringPage");
    QTest::newRow("during the page") << true;
    QTest::newRow("during the stream") << false;
}

void DownloadTabTest::cancel() {
    QFETCH(bool, duringPage);
    start();
    // Enough data arrives for the progress to show, then the transfer stalls.
    HttpResponse stall = source(2000);
    stall.stallAfter = 20000;
    offer("slow", "Slow", stall);
    // For the page case the page is padded to over 40 000 bytes and dripped 2000 every 40 ms until
    // it stops at 20 000, so the job never gets past the page.
    if (duringPage) {
        HttpResponse stalledPage;
        stalledPage.body = pages.value("slow").body + "&padding=" + QByteArray(40000, 'p');
        stalledPage.dripBytes = 2000;
        stalledPage.dripIntervalMs = 40;
        stalledPage.stallAfter = 20000;
        pages.insert("slow", stalledPage);
    }

    tab->request("https://www.youtube.com/watch?v=slow");
    DownloadInfoBox *entry = tab->newest();
    QVERIFY(entry);
    StateHistory history(entry);
    const QString waitFor = duringPage ? "Page download - slow" : "Downloading - Slow";
    // Waits until progress text shows and the entry is in the expected phase, so the cancel lands
    // mid-transfer while a part file exists.
    QTRY_VERIFY_WITH_TIMEOUT(!entry->findChild<QLabel *>("statuslabel")->text().isEmpty() &&
                                 tab->stateText(entry) == waitFor,
                             waitMs);
    // Written under the part file's name until complete.
    QVERIFY(QFile::exists(duringPage ? "data.txt.part" : "Slow.mp4.part"));

    // The button disables at once; the entry then ends Cancelled with the failed picture and its
    // part file removed.
    tab->cancelButton(entry)->click();
    QVERIFY(!tab->cancelButton(entry)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(entry->isFinished(), waitMs);
    QCOMPARE(tab->stateText(entry), duringPage ? QString("Cancelled - slow") : "Cancelled - Slow");
    QVERIFY(showsPicture(entry, "failed.png"));
    QCOMPARE(leftFiles(), QStringList());
    QVERIFY(tab->folderButton()->isEnabled());
    QVERIFY(tab->getButton()->isEnabled());
}

// Twelve jobs whose pages never complete. Each request clears the link field and leaves both
// buttons usable, so requests can be queued one after another.
void DownloadTabTest::tenJobsRunAndTheRestWait() {
    start();
    HttpResponse stalledPage;
    stalledPage.body = page("Never", {});
    stalledPage.stallAfter = 10;
    for (int i = 0; i < 12; ++i) {
        pages.insert("v" + QByteArray::number(i), stalledPage);
        tab->request("https://www.youtube.com/watch?v=v" + QString::number(i));
        QVERIFY(tab->getButton()->isEnabled());
        QVERIFY(tab->folderButton()->isEnabled());
        QCOMPARE(tab->link()->text(), QString());
    }
    QCOMPARE(tab->entries().size(), 12);
    // All ten are on the wire at once, not six with four waiting behind them.
    QTRY_COMPARE_WITH_TIMEOUT(server->hits("/get_video_info"), 10, waitMs);
    DownloadInfoBox *eleventh = tab->entries().at(10);
    DownloadInfoBox *twelfth = tab->entries().at(11);
    QVERIFY(DownloadTabDriver::stateText(eleventh).startsWith("Waiting"));
    QVERIFY(DownloadTabDriver::stateText(twelfth).startsWith("Waiting"));

    // A waiting job cancelled never reaches the server.
    tab->cancelButton(twelfth)->click();
    QTRY_VERIFY_WITH_TIMEOUT(twelfth->isFinished(), waitMs);
    QVERIFY(DownloadTabDriver::stateText(twelfth).startsWith("Cancelled"));

    // A running job cancelled gives its place to the first one waiting.
    tab->cancelButton(tab->entries().at(5))->click();
    QTRY_VERIFY_WITH_TIMEOUT(tab->entries().at(5)->isFinished(), waitMs);
    // Cancelling the sixth frees a place, so the eleventh starts and its information request is
    // the eleventh to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(server->hits("/get_video_info"), 11, waitMs);
    QVERIFY(DownloadTabDriver::stateText(eleventh).startsWith("Page download"));
}

// Every entry at an even position, a line at every odd one, n entries 120 pixels each.
#define VERIFY_LIST_SHAPE(entryCount)                                                              \
    do {                                                                                           \
        QLayout *layout = tab->listLayout();                                                       \
        QCOMPARE(layout->count(), qMax(0, 2 * (entryCount)-1));                                    \
        for (int i = 0; i < layout->count(); ++i) {                                                \
            QWidget *item = layout->itemAt(i)->widget();                                           \
            if (i % 2 == 0) {                                                                      \
                QVERIFY(qobject_cast<DownloadInfoBox *>(item));                                    \
            } else {                                                                               \
                auto *line = qobject_cast<QFrame *>(item);                                         \
                QVERIFY(line && !qobject_cast<DownloadInfoBox *>(item));                           \
                QCOMPARE(line->frameShape(), QFrame::HLine);                                       \
            }                                                                                      \
        }                                                                                          \
        QCOMPARE(tab->listWidget()->height(), qMax(1, (entryCount)) * 120);                        \
        QCOMPARE(tab->listWidget()->width(), 491);                                                 \
    } while (false)

// Unknown ids fail fast with 404 and running ones stall after 10 page bytes, so the list mixes
// finished and running entries.
void DownloadTabTest::removeFinished() {
    start();
    HttpResponse stalledPage;
    stalledPage.body = page("Running", {});
    stalledPage.stallAfter = 10;
    pages.insert("running", stalledPage);

    // A finished, B running, C finished, D running, E finished (newest).
    const QStringList links = {"v=unknown1", "v=running", "v=unknown2", "v=running", "v=unknown3"};
    for (const QString &link : links)
        tab->request("https://www.youtube.com/watch?" + link);
    const QList<DownloadInfoBox *> entries = tab->entries();
    QCOMPARE(entries.size(), 5);
    VERIFY_LIST_SHAPE(5);
    for (int i : {0, 2, 4})
        QTRY_VERIFY_WITH_TIMEOUT(entries[i]->isFinished(), waitMs);

    // pushButton removes every finished entry and its separator, leaving the survivors in their
    // order.
    tab->widget<QPushButton>("pushButton")->click();
    QCOMPARE(tab->entries(), QList<DownloadInfoBox *>({entries[1], entries[3]}));
    VERIFY_LIST_SHAPE(2);

    // Once cancelled, entry B is finished too and goes at the next removal.
    tab->cancelButton(entries[1])->click();
    QTRY_VERIFY_WITH_TIMEOUT(entries[1]->isFinished(), waitMs);
    tab->widget<QPushButton>("pushButton")->click();
    QCOMPARE(tab->entries(), QList<DownloadInfoBox *>({entries[3]}));
    VERIFY_LIST_SHAPE(1);

    // New entries go below the survivors.
    tab->request("https://www.youtube.com/watch?v=unknown4");
    QCOMPARE(tab->entries().first(), entries[3]);
    VERIFY_LIST_SHAPE(2);
    QTRY_VERIFY_WITH_TIMEOUT(tab->newest()->isFinished(), waitMs);
    tab->cancelButton(entries[3])->click();
    QTRY_VERIFY_WITH_TIMEOUT(entries[3]->isFinished(), waitMs);
    tab->widget<QPushButton>("pushButton")->click();
    QVERIFY(tab->entries().isEmpty());
    // With no entries the list widget keeps the height of one entry, 120 pixels.
    VERIFY_LIST_SHAPE(0);
}

void DownloadTabTest::listGrowsPastTwentyLines() {
    start();
    // Twenty-five jobs that fail at once: more lines than the first separator array holds.
    for (int i = 0; i < 25; ++i) {
        tab->request("https://www.youtube.com/watch?v=unknown" + QString::number(i));
        // Each job is waited out before the next, so all 25 are finished; three new entries after
        // the removal show the separators are rebuilt from an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(tab->newest()->isFinished(), waitMs);
    }
    VERIFY_LIST_SHAPE(25);
    tab->widget<QPushButton>("pushButton")->click();
    VERIFY_LIST_SHAPE(0);
    for (int i = 0; i < 3; ++i)
        tab->request("https://www.youtube.com/watch?v=unknown");
    VERIFY_LIST_SHAPE(3);
}

// While it downloads, the page is written under a data.txt name. existing lists files made
// beforehand; an empty outputFolder means the working folder.
void DownloadTabTest::pageFileTitle_data() {
    QTest::addColumn<QString>("outputFolder");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << "" << QStringList() << "Song";
    QTest::newRow("numbered page file") << "" << QStringList({"data.txt", "DATA(1).TXT"}) << "Song";
    QTest::newRow("title with data") << "" << QStringList() << "Big Data";
    QTest::newRow("folder named Data") << "Data" << QStringList() << "Song";
}

void DownloadTabTest::pageFileTitle() {
    QFETCH(QString, outputFolder);
    QFETCH(QStringList, existing);
    QFETCH(QString, title);
    QString dir;
    if (!outputFolder.isEmpty()) {
        QVERIFY(QDir().mkdir(outputFolder));
        dir = QDir::current().absoluteFilePath(outputFolder) + "/";
    }
    for (const QString &name : existing)
        writeFile(dir + name, "old");
    start("AUDIO=n\nDIR=" + dir.toUtf8() + "\nKEEPFLV=n\n");
    offer("vid", title, source(6000));

    const QStringList states = runJob("https://www.youtube.com/watch?v=vid");
    QCOMPARE(states,
             QStringList({"Page download - vid", "Downloading - " + title, "Done - " + title}));
    // Files that already had data-like names keep their bytes, and neither the title Big Data nor
    // a folder called Data changes the state texts.
    for (const QString &name : existing)
        QCOMPARE(fileBytes(dir + name), QByteArray("old"));
}

void DownloadTabTest::entryFollowsItsJob() {
    start();
    // A fails at once; B's page arrives later, and its stream follows in the same entry while
    // A's download slot is free again.
    offer("bb", "Band - B", source(6000));
    // B's page drips 40 bytes every 30 ms, so A fails first and B reaches Downloading after A's
    // place is free.
    HttpResponse slowPage = pages.value("bb");
    slowPage.dripBytes = 40;
    slowPage.dripIntervalMs = 30;
    pages.insert("bb", slowPage);

    tab->request("https://youtu.be/a");
    tab->request("https://www.youtube.com/watch?v=bb");
    const QList<DownloadInfoBox *> entries = tab->entries();
    QCOMPARE(entries.size(), 2);
    StateHistory history(entries[1]);
    QTRY_VERIFY_WITH_TIMEOUT(entries[0]->isFinished(), waitMs);

    QCOMPARE(tab->stateText(entries[0]), QString("Error downloading - a"));

    QTRY_VERIFY_WITH_TIMEOUT(entries[1]->isFinished(), waitMs);
    QTest::qWait(50);
    // The list is unchanged: B's stream went on in B's own entry, not a new one.
    QCOMPARE(tab->entries(), entries);
    QCOMPARE(history.texts,
             QStringList({"Page download - bb", "Downloading - Band - B", "Done - Band - B"}));
    QVERIFY(QFile::exists("Band - B.m4a"));
}

void DownloadTabTest::folderLockedDuringJob() {
    QVERIFY(QDir().mkdir("out"));
    const QString dir = QDir::current().absoluteFilePath("out") + "/";
    start("AUDIO=n\nDIR=" + dir.toUtf8() + "\nKEEPFLV=n\n");
    offer("late", "Late", source());
    HttpResponse slowPage = pages.value("late");
    slowPage.dripBytes = 40;
    slowPage.dripIntervalMs = 30;
    pages.insert("late", slowPage);

    // The folder turns read-only while the page arrives: the page cannot be completed.
    tab->request("https://www.youtube.com/watch?v=late");
    DownloadInfoBox *entry = tab->newest();
    QVERIFY(entry);
    // Locked after the request, while the page is still arriving, so the job meets the read-only
    // folder mid-page; released as soon as the job ends.
    ReadOnlyFolder readOnly(dir);
    if (!readOnly.lock())
        QSKIP("this user can write into any folder");
    QTRY_VERIFY_WITH_TIMEOUT(entry->isFinished(), waitMs);
    readOnly.release();

    QCOMPARE(tab->stateText(entry), QString("Error downloading - late"));
    QVERIFY(showsPicture(entry, "failed.png"));
    QVERIFY(!reasonOf(entry).isEmpty());
    QCOMPARE(tab->entries().size(), 1);
    QVERIFY(tab->getButton()->isEnabled());
    QVERIFY(tab->folderButton()->isEnabled());
    QVERIFY(!tab->cancelButton(entry)->isEnabled());
    // Video mode takes format 37, and its hop is never requested, so the job stopped at the page
    // and wrote no Late.mp4.
    QCOMPARE(server->hits("/hop/late/37"), 0);
    QVERIFY(!QFile::exists(dir + "Late.mp4"));
}

void DownloadTabTest::warnings_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << ""
                           << "Link field is empty!";
    // Spaces and line breaks around a link are no part of it.
    QTest::newRow("spaces only") << "   "
                                 << "Link field is empty!";
    QTest::newRow("other site") << "https://example.org/watch?v=abc"
                                << "Enter a youtube video URL!";
    QTest::newRow("upper case host") << "https://YOUTUBE.com/watch?v=abc"
                                     << "Enter a youtube video URL!";
}

void DownloadTabTest::warnings() {
    QFETCH(QString, link);
    QFETCH(QString, text);
    // Without an extractor program only the service's links are taken.
    qputenv("CLIPWREN_EXTRACTOR", "");
    start();
    // The settings file is removed before the request so the check below shows a rejected link
    // does not write it.
    const QByteArray config = fileBytes(Settings::path());
    QFile::remove(Settings::path());
    WarningAnswerer answerer;
    tab->request(link);
    qunsetenv("CLIPWREN_EXTRACTOR");

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].title, QString("Warning"));
    QCOMPARE(answerer.seen[0].text, text);
    QVERIFY(answerer.seen[0].onlyOkAndDefault);
    // Nothing else happened.
    QCOMPARE(tab->link()->text(), link);
    QVERIFY(tab->getButton()->isEnabled());
    QVERIFY(tab->entries().isEmpty());
    QVERIFY(!QFile::exists(Settings::path()));
    QCOMPARE(server->hits("/get_video_info"), 0);
}

// A letter in the stop seconds is rejected with a warning: cut is switched off, its boxes
// disabled, and no job, request or file follows. Unlike a rejected link, the settings file is
// still written for this request.
void DownloadTabTest::badCutKeepsTabConsistent() {
    start();
    tab->widget<QCheckBox>("cbCut2")->click();
    tab->widget<QLineEdit>("ptStopSec_2")->setText("x");
    QFile::remove(Settings::path());
    WarningAnswerer answerer;
    tab->request("https://www.youtube.com/watch?v=abc");

    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen[0].text, QString("Enter a valid number"));
    QVERIFY(answerer.seen[0].onlyOkAndDefault);
    QCOMPARE(tab->link()->text(), QString("https://www.youtube.com/watch?v=abc"));
    QVERIFY(!tab->widget<QCheckBox>("cbCut2")->isChecked());
    QVERIFY(!tab->widget<QGroupBox>("gbStart_2")->isEnabled());
    QVERIFY(!tab->widget<QGroupBox>("gbStop_2")->isEnabled());
    QVERIFY(tab->getButton()->isEnabled());
    QVERIFY(tab->folderButton()->isEnabled());
    QVERIFY(QFile::exists(Settings::path()));
    QVERIFY(tab->entries().isEmpty());
    QTest::qWait(100);
    QCOMPARE(server->hits("/get_video_info"), 0);
    QCOMPARE(leftFiles(), QStringList());
}

// Video mode disables cut, keep and the time boxes but leaves cut checked; the prompt and the
// button text follow the mode. Back in music mode the boxes return only while cut is checked.
void DownloadTabTest::choices() {
    start();
    auto *cut = tab->widget<QCheckBox>("cbCut2");
    auto *keep = tab->widget<QCheckBox>("cbKeep");
    auto *startBox = tab->widget<QGroupBox>("gbStart_2");
    auto *stopBox = tab->widget<QGroupBox>("gbStop_2");
    auto *info = tab->widget<QLabel>("lbInfoDown");

    cut->click();
    QVERIFY(startBox->isEnabled() && stopBox->isEnabled());
    tab->widget<QRadioButton>("rbVideo")->click();
    QVERIFY(!cut->isEnabled() && !keep->isEnabled());
    QVERIFY(!startBox->isEnabled() && !stopBox->isEnabled());
    QVERIFY(cut->isChecked());
    QCOMPARE(info->text(), QString("Enter video URL, make selections and click 'Download'"));
    QCOMPARE(tab->getButton()->text(), QString("Download"));

    tab->widget<QRadioButton>("rbAudio")->click();
    QVERIFY(cut->isEnabled() && keep->isEnabled());
    QVERIFY(startBox->isEnabled() && stopBox->isEnabled());
    QCOMPARE(info->text(),
             QString("Enter video URL, make selections and click 'Download and convert'"));
    QCOMPARE(tab->getButton()->text(), QString("Download and convert"));

    cut->click();
    QVERIFY(!startBox->isEnabled() && !stopBox->isEnabled());
    tab->widget<QRadioButton>("rbAudio")->click();
    QVERIFY(!startBox->isEnabled());
}

// Each line is KEY=value; DIR stays empty when no folder was chosen.
void DownloadTabTest::settingsWrittenAtEachRequest_data() {
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("music") << false << false << QByteArray("AUDIO=y\nDIR=\nKEEPFLV=n");
    QTest::newRow("music, keep") << false << true << QByteArray("AUDIO=y\nDIR=\nKEEPFLV=y");
    QTest::newRow("video") << true << false << QByteArray("AUDIO=n\nDIR=\nKEEPFLV=n");
}

void DownloadTabTest::settingsWrittenAtEachRequest() {
    QFETCH(bool, video);
    QFETCH(bool, keep);
    QFETCH(QByteArray, expected);
    start();
    tab->widget<QRadioButton>(video ? "rbVideo" : "rbAudio")->click();
    tab->widget<QCheckBox>("cbKeep")->setChecked(keep);
    QFile::remove(Settings::path());
    tab->request("https://www.youtube.com/watch?v=unknown");
    QByteArray written = fileBytes(Settings::path());
    // Line endings are normalised so the file compares the same whether written with CRLF or LF.
    written.replace("\r\n", "\n");
    QCOMPARE(written, expected);
}

void DownloadTabTest::outputFolderDialog() {
    start();
    QVERIFY(QDir().mkdir("out"));
    const QString chosen = QDir::current().absoluteFilePath("out");
    QString answer;
    // Polls every 20 ms for the modal file dialog and answers it: an empty answer rejects, as
    // Escape would, and any other sets the folder and accepts.
    QTimer answering;
    answering.setInterval(20);
    QObject::connect(&answering, &QTimer::timeout, [&answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (answer.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(answer);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    answering.start();
    // Without native dialogs the dialog is a QFileDialog widget the timer can find and drive.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto *field = tab->widget<QLineEdit>("leOutputDir");

    answer = chosen;
    tab->folderButton()->click();
    // The chosen folder is stored with a trailing slash, with the cursor at the start of the
    // field, and the settings file records it after the request.
    QCOMPARE(field->text(), chosen + "/");
    QCOMPARE(field->cursorPosition(), 0);
    offer("vid", "Song", source());
    tab->widget<QRadioButton>("rbVideo")->click();
    QCOMPARE(runJob("https://www.youtube.com/watch?v=vid").last(), QString("Done - Song"));
    QCOMPARE(leftFiles("out"), QStringList({"Song.mp4"}));
    QVERIFY(fileBytes(Settings::path()).contains("DIR=" + chosen.toUtf8() + "/"));

    // Escape in the dialog changes nothing: later downloads still go to the chosen folder.
    answer.clear();
    tab->folderButton()->click();
    QCOMPARE(field->text(), chosen + "/");
    tab->request("https://www.youtube.com/watch?v=vid");
    QTRY_VERIFY_WITH_TIMEOUT(tab->newest()->isFinished(), waitMs);
    // The second download also lands in out, numbered Song(1) beside the first, and the working
    // folder holds only out.
    QCOMPARE(leftFiles(), QStringList({"out"}));
    QCOMPARE(leftFiles("out"), QStringList({"Song(1).mp4", "Song.mp4"}));
}

CLIPWREN_OFFSCREEN_MAIN(DownloadTabTest)
#include "tst_downloadtab.moc"
