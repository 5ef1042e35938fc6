/*
 * Builds source clips with ffmpeg, GStreamer and OtherMuxers once in a temporary folder, then
 * drives Mp4Merger over pairs of video-only and audio-only inputs and checks each result from
 * outside. Successful merges are read back packet by packet with ffprobe, decoded with GStreamer,
 * and identified by gst-discoverer and mediainfo. Refusals are checked for their MergeResult, the
 * input and codec the detail reports, and an empty output folder. initTestCase must run first,
 * because every other test reads the files it leaves in dir_. offsetsPast4GB calls
 * MergedMovieWriter directly so that it can reach offsets beyond 32 bits without a file of that
 * size.
 */
#include "BoxView.h"
#include "FfmpegTools.h"
#include "MergedMovieWriter.h"
#include "Mp4Merger.h"
#include "Mp4VideoTrack.h"
#include "OtherMuxers.h"

#include <QtTest>

namespace {
using R = MergeResult;

// What ffprobe tells of one packet: its bytes, whether it is a key frame, and how much later
// it is shown than decoded (in the stream's units).
struct VideoPacket {
    // The MD5 of the packet's bytes as ffprobe prints it; equal hashes and sizes show the merge
    // copied the payload unchanged.
    QByteArray hash;
    int size = 0;
    bool key = false;
    // pts minus dts. With B-frames this varies from packet to packet, so comparing it catches a
    // merge that keeps the bytes but loses the reordering.
    qint64 shownLater = 0;
    // All four fields must match, which lets QCOMPARE compare whole lists of packets.
    bool operator==(const VideoPacket &other) const {
        return hash == other.hash && size == other.size && key == other.key &&
               shownLater == other.shownLater;
    }
};

// An unreadable file yields an empty array rather than an error, and callers then see it as a
// failed comparison.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a tool to completion and returns an empty string on success, or else a message with the
// command line and its standard error; out is filled only on success. The wait is capped at 300000
// ms, five minutes, and a timeout, a crash and a nonzero exit code all count as failure.
QString run(const QString &program, const QStringList &args, QByteArray *out = nullptr) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return program + " " + args.join(' ') + ": " + process.readAllStandardError();
    if (out)
        *out = process.readAllStandardOutput();
    return QString();
}

// Lists the first video stream's packets in file order. A failing ffprobe yields an empty list,
// which every caller rejects with QVERIFY before comparing.
QList<VideoPacket> videoPackets(const QString &path) {
    QByteArray out;
    QList<VideoPacket> packets;
    if (!run("ffprobe",
             {"-v", "error", "-select_streams", "v:0", "-show_entries",
              "packet=pts,dts,size,flags,data_hash", "-show_data_hash", "MD5", "-of", "compact=p=0",
              path},
             &out)
             .isEmpty())
        return packets;
    // With compact=p=0 each packet is one line of key=value fields joined by '|', such as
    // pts=1024|dts=512|size=3100 and so on.
    for (const QByteArray &line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        VideoPacket packet;
        // A field ffprobe prints as N/A makes toLongLong return 0.
        qint64 pts = 0;
        qint64 dts = 0;
        for (const QByteArray &field : line.trimmed().split('|')) {
            // The key is the text before the first '=' and the value is everything after it, so a
            // value that contains '=' stays whole.
            const QByteArray key = field.left(field.indexOf('='));
            const QByteArray value = field.mid(field.indexOf('=') + 1);
            if (key == "pts")
                pts = value.toLongLong();
            else if (key == "dts")
                dts = value.toLongLong();
            else if (key == "size")
                packet.size = value.toInt();
            else if (key == "flags")
                packet.key = value.startsWith('K');
            else if (key == "data_hash")
                packet.hash = value;
        }
        // For example, pts 1024 and dts 512 give 512: the frame is shown 512 stream units after it
        // is decoded.
        packet.shownLater = pts - dts;
        packets << packet;
    }
    return packets;
}

// ffprobe's start time of the first stream of a kind, in seconds; NaN when there is none.
double startTime(const QString &path, const QString &kind) {
    const QJsonArray streams = FfmpegTools::probe(path).value("streams").toArray();
    for (const QJsonValue &stream : streams)
        if (stream.toObject().value("codec_type").toString() == kind)
            return stream.toObject().value("start_time").toString().toDouble();
    return qQNaN();
}

// Frames and samples per channel GStreamer's decodebin makes of the video and the audio.
QString decodeWithGstreamer(const QString &path, const QString &folder, qint64 &frames,
                            qint64 &samples) {
    // The pipeline writes raw decoded video and audio to these two files, and their sizes are then
    // turned into counts.
    const QString video = folder + "/decoded.yuv";
    const QString audio = folder + "/decoded.pcm";
    // The decodebin named d feeds both branches. Video is converted to raw I420 and audio to mono
    // signed 16-bit little-endian, so file sizes map to counts with fixed divisors.
    const QString error =
        run("gst-launch-1.0",
            QString("-q filesrc location=%1 ! decodebin name=d d. ! queue ! videoconvert ! "
                    "video/x-raw,format=I420 ! filesink location=%2 d. ! queue ! audioconvert ! "
                    "audio/x-raw,format=S16LE,channels=1 ! filesink location=%3")
                .arg(path, video, audio)
                .split(' ', Qt::SkipEmptyParts));
    // I420 holds a full-size luma plane and two quarter-size chroma planes, so a 320x240 frame
    // takes 320*240*3/2 = 115200 bytes.
    qint64 frameBytes = 0;
    for (const QJsonValue &stream : FfmpegTools::probe(path).value("streams").toArray())
        if (stream.toObject().value("codec_type").toString() == "video")
            frameBytes = stream.toObject().value("width").toInt() *
                         stream.toObject().value("height").toInt() * 3 / 2;
    // Without a video stream frameBytes stays 0, and frames is reported as -1 instead of dividing
    // by zero.
    frames = frameBytes > 0 ? QFileInfo(video).size() / frameBytes : -1;
    // Mono S16LE takes two bytes per sample, so a 96000-byte file is 48000 samples, one second at
    // 48 kHz.
    samples = QFileInfo(audio).size() / 2;
    // The fixed names are removed, so the next call starts without leftovers.
    QFile::remove(video);
    QFile::remove(audio);
    // The counts are set even when the pipeline failed; callers check the returned error first.
    return error;
}

// mediainfo's format of the video and the audio stream, "AVC AAC".
QString mediainfoFormats(const QString &path) {
    // Asks mediainfo once per kind, with an --Inform template that prints only the Format field,
    // and joins the two answers with a space. The first tool error is returned in place of the
    // formats, and the caller's comparison then fails.
    QStringList formats;
    for (const QString kind : {"Video", "Audio"}) {
        QByteArray out;
        const QString error =
            run("mediainfo", {QString("--Inform=%1;%Format%").arg(kind), path}, &out);
        if (!error.isEmpty())
            return error;
        formats << QString::fromUtf8(out).trimmed();
    }
    return formats.join(' ');
}
} // namespace

// Merges video-only and audio-only MP4 files from several muxers and reads the merged files
// back with ffprobe, GStreamer and mediainfo.
class TestMp4Merge : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void merges_data();
    void merges();
    void refusals_data();
    void refusals();
    void neverReplacesAFile();
    void offsetsPast4GB();

private:
    QString path(const QString &name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    OtherMuxers muxers_;
};

// Every later test reads files made here. A failure in initTestCase stops the run before any test
// function runs, so a missing tool or a failed encode shows up once.
void TestMp4Merge::initTestCase() {
    const QString missing = FfmpegTools::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY2(!QStandardPaths::findExecutable("mediainfo").isEmpty(),
             "mediainfo is not installed (sh tools/install-deps.sh installs it)");
    QVERIFY(dir_.isValid());
    // H.264 with B-frames, so that frames are shown later than decoded; noise, so that no
    // two audio packets are alike.
    const QStringList h264 = {"-f",   "lavfi",   "-i",       "testsrc=size=320x240:rate=25:d=4",
                              "-c:v", "libx264", "-bf",      "2",
                              "-g",   "25",      "-pix_fmt", "yuv420p"};
    const QStringList aac = {"-f", "lavfi", "-i", "anoisesrc=d=4:a=0.3:r=48000", "-c:a", "aac"};
    // Order matters: the copies further down read video.mp4 and audio.m4a, so those two are made
    // first.
    const QList<QStringList> inputs = {
        h264 + QStringList{path("video.mp4")},
        // At 30 frames a second the first frame is shown 1/15 s in, which a movie timescale of
        // milliseconds cannot tell.
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30:d=4", "-c:v", "libx264", "-bf", "2",
         "-g", "30", "-pix_fmt", "yuv420p", "-movflags", "frag_keyframe+empty_moov",
         path("video30-frag.mp4")},
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:d=4", "-c:v", "libx265", "-preset",
         "ultrafast", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p", path("hevc.mp4")},
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:d=4", "-c:v", "libvpx-vp9", "-deadline",
         "realtime", "-cpu-used", "8", "-pix_fmt", "yuv420p", path("vp9.mp4")},
        aac + QStringList{path("audio.m4a")},
        {"-i", path("video.mp4"), "-c", "copy", "-movflags", "frag_keyframe+empty_moov",
         path("video-frag.mp4")},
        {"-i", path("audio.m4a"), "-c", "copy", "-movflags", "frag_keyframe+empty_moov",
         path("audio-frag.m4a")},
        {"-i", path("video.mp4"), "-c", "copy", "-movflags", "+dash", path("video-dash.mp4")},
        {"-i", path("audio.m4a"), "-c", "copy", "-movflags", "+dash", path("audio-dash.m4a")},
        // Audio that starts a second in: an edit list with an empty edit.
        {"-itsoffset", "1", "-i", path("audio.m4a"), "-c", "copy", path("audio-late.m4a")},
        // What cannot be merged as it is.
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:d=1", "-c:v", "mpeg4",
         path("mpeg4.mp4")},
        {"-f", "lavfi", "-i", "sine=d=1", "-c:a", "libmp3lame", path("mp3.mp4")},
        {"-i", path("video.mp4"), "-c", "copy", "-f", "matroska", path("video.mkv")},
        {"-i", path("audio.m4a"), "-c", "copy", "-f", "adts", path("audio.aac")},
    };
    for (const QStringList &args : inputs) {
        const QString error = FfmpegTools::make(args);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Remuxes the ffmpeg sources through qtdemux and mp4mux to get GStreamer-written inputs, both
    // plain and fragmented. aacparse sits before mp4mux on the audio branches.
    for (const auto &[from, to, muxer] :
         {std::tuple{"video.mp4", "video-gst.mp4", "mp4mux"},
          std::tuple{"video.mp4", "video-gstfrag.mp4", "mp4mux fragment-duration=1000"},
          std::tuple{"audio.m4a", "audio-gst.m4a", "aacparse ! mp4mux"},
          std::tuple{"audio.m4a", "audio-gstfrag.m4a",
                     "aacparse ! mp4mux fragment-duration=1000"}}) {
        const QString error = FfmpegTools::makeWithGstreamer(
            QString("filesrc location=%1 ! qtdemux ! %2 ! filesink location=%3")
                .arg(path(from), muxer, path(to)));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Makes the inputs of the rows that merges checks with skipReason; any error message it
    // returns fails the setup.
    const QString other = muxers_.make(dir_.path());
    QVERIFY2(other.isEmpty(), qPrintable(other));
    // video-half.mp4 holds the first half of video.mp4's bytes for the "video cut short" refusal.
    // The QFile closes and flushes it when initTestCase returns, before refusals reads it.
    const QByteArray whole = readAll(path("video.mp4"));
    QFile half(path("video-half.mp4"));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write(whole.left(whole.size() / 2));
    // The sources really hold frames shown later than decoded.
    const QList<VideoPacket> packets = videoPackets(path("video.mp4"));
    QVERIFY(!packets.isEmpty());
    // reordered turns true once any packet's offset differs from the first packet's offset. A
    // single constant offset would show no frame shown out of decode order.
    bool reordered = false;
    for (const VideoPacket &packet : packets)
        reordered = reordered || packet.shownLater != packets.front().shownLater;
    QVERIFY(reordered);
}

// Rows pair video and audio inputs from different muxers and layouts, plain, fragmented and dash,
// and mix them, so the merger is checked across combinations. format is what mediainfo prints for
// the video.
void TestMp4Merge::merges_data() {
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    // As gst-discoverer and mediainfo name the video's codec.
    QTest::addColumn<QString>("codec");
    QTest::addColumn<QString>("format");
    QTest::newRow("ffmpeg") << "video.mp4"
                            << "audio.m4a"
                            << "H.264"
                            << "AVC";
    QTest::newRow("ffmpeg, fragments") << "video-frag.mp4"
                                       << "audio-frag.m4a"
                                       << "H.264"
                                       << "AVC";
    QTest::newRow("ffmpeg, dash") << "video-dash.mp4"
                                  << "audio-dash.m4a"
                                  << "H.264"
                                  << "AVC";
    QTest::newRow("GStreamer") << "video-gst.mp4"
                               << "audio-gst.m4a"
                               << "H.264"
                               << "AVC";
    QTest::newRow("GStreamer, fragments") << "video-gstfrag.mp4"
                                          << "audio-gstfrag.m4a"
                                          << "H.264"
                                          << "AVC";
    QTest::newRow("audio a second late") << "video.mp4"
                                         << "audio-late.m4a"
                                         << "H.264"
                                         << "AVC";
    QTest::newRow("fragments and a plain file") << "video-gstfrag.mp4"
                                                << "audio.m4a"
                                                << "H.264"
                                                << "AVC";
    QTest::newRow("a plain file and dash") << "video-gst.mp4"
                                           << "audio-dash.m4a"
                                           << "H.264"
                                           << "AVC";
    QTest::newRow("H.265") << "hevc.mp4"
                           << "audio-frag.m4a"
                           << "H.265"
                           << "HEVC";
    QTest::newRow("30 frames a second, fragments") << "video30-frag.mp4"
                                                   << "audio-frag.m4a"
                                                   << "H.264"
                                                   << "AVC";
    QTest::newRow("VLC; mp4-muxer, fragments") << "vlc.mp4"
                                               << "mp4-muxer-fragments.mp4"
                                               << "H.264"
                                               << "AVC";
    QTest::newRow("HandBrake; mp4-muxer, index first") << "handbrake.mp4"
                                                       << "mp4-muxer-faststart.mp4"
                                                       << "H.264"
                                                       << "AVC";
    QTest::newRow("mux.js, fragments; mp4-muxer, index last") << "muxjs.mp4"
                                                              << "mp4-muxer.mp4"
                                                              << "H.264"
                                                              << "AVC";
    QTest::newRow("VP9") << "vp9.mp4"
                         << "audio.m4a"
                         << "VP9"
                         << "vp09";
}

void TestMp4Merge::merges() {
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(QString, codec);
    QFETCH(QString, format);
    // A non-empty reason from skipReason skips the row rather than failing it.
    for (const QString &input : {video, audio})
        if (!muxers_.skipReason(input).isEmpty())
            QSKIP(qPrintable(muxers_.skipReason(input)));
    // The output is named after both inputs, such as video.mp4+audio.m4a.mp4, so rows never
    // collide in the shared dir_.
    const QString output = path(QString("%1+%2.mp4").arg(video, audio));
    Mp4Merger merger;
    // QFile::encodeName gives the local 8-bit file name bytes, which the merger takes as C
    // strings.
    merger.merge(QFile::encodeName(path(video)).constData(),
                 QFile::encodeName(path(audio)).constData(), QFile::encodeName(output).constData());
    QCOMPARE(merger.result(), R::Written);
    // Nothing had that name yet, so the merger keeps the requested path.
    QCOMPARE(QString::fromStdString(merger.outputPath()), output);

    // Every packet is the source's, in order, with its key frame mark and its reordering.
    const QList<VideoPacket> videoIn = videoPackets(path(video));
    QVERIFY(!videoIn.isEmpty());
    QCOMPARE(videoPackets(output), videoIn);
    const QList<Packet> audioIn = FfmpegTools::audioPackets(path(audio));
    QVERIFY(!audioIn.isEmpty());
    QCOMPARE(FfmpegTools::audioPackets(output), audioIn);
    // Both start where a player starts them in their sources, to a tenth of a millisecond.
    for (const auto &[kind, source] : {std::pair{"video", video}, std::pair{"audio", audio}}) {
        const double merged = startTime(output, kind);
        const double own = startTime(path(source), kind);
        QVERIFY2(qAbs(merged - own) < 0.0001,
                 qPrintable(QString("%1 starts at %2 s, in its source at %3 s")
                                .arg(kind)
                                .arg(merged, 0, 'f', 6)
                                .arg(own, 0, 'f', 6)));
    }

    // The index comes before the media data, at the top with nothing after the media.
    const QStringList top = BoxView(readAll(output)).tree().filter(QRegularExpression("^0 "));
    // Lines starting with "0 " are the top-level boxes. Exactly three means nothing else sits at
    // the top level.
    QCOMPARE(top.size(), 3);
    QVERIFY(top[0].startsWith("0 ftyp"));
    QVERIFY(top[1].startsWith("0 moov"));
    QVERIFY(top[2].startsWith("0 mdat"));

    // discover's codec is expected to name the AAC audio, while gst-discoverer's own text is
    // searched for the video codec.
    const Discovered discovered = FfmpegTools::discover(output);
    QCOMPARE(discovered.codec, QString("MPEG-4 AAC"));
    QByteArray discoverer;
    QCOMPARE(run("gst-discoverer-1.0", {output}, &discoverer), QString());
    QVERIFY2(discoverer.contains("video #1: " + codec.toUtf8()), discoverer.constData());
    qint64 decodedFrames = 0;
    qint64 samples = 0;
    QCOMPARE(decodeWithGstreamer(output, dir_.path(), decodedFrames, samples), QString());
    // Every video packet must decode to one frame, so the count equals the number of packets
    // ffprobe listed.
    QCOMPARE(decodedFrames, videoIn.size());
    // The source is decoded through the same GStreamer path, so the comparison tests the merge and
    // not the decoder.
    const qint64 sourceSamples = FfmpegTools::decodedSamplesWithGstreamer(path(audio));
    QVERIFY(sourceSamples > 0);
    // The tolerance of 1024 samples allows one AAC frame more or less.
    QVERIFY2(
        qAbs(samples - sourceSamples) <= 1024,
        qPrintable(
            QString("%1 samples decoded, %2 from the source").arg(samples).arg(sourceSamples)));
    // For example, "AVC AAC" for the H.264 rows and "vp09 AAC" for VP9.
    QCOMPARE(mediainfoFormats(output), format + " AAC");
}

// Each row names the inputs, the MergeResult expected, which input the detail should blame and the
// codec it should report; an empty codec skips that check. "." is dir_ itself, a folder, and
// missing.m4a is never created.
void TestMp4Merge::refusals_data() {
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<R>("result");
    QTest::addColumn<MergeInput>("input");
    QTest::addColumn<QString>("codec");
    QTest::newRow("MPEG-4 part 2 video")
        << "mpeg4.mp4"
        << "audio.m4a" << R::VideoCodec << MergeInput::Video << "mp4v";
    QTest::newRow("no video") << "audio.m4a"
                              << "audio.m4a" << R::NoVideo << MergeInput::Video << "";
    QTest::newRow("MP3 audio") << "video.mp4"
                               << "mp3.mp4" << R::NoAac << MergeInput::Audio << "avc1";
    // video.mp4 passed as audio holds only an avc1 track, so the refusal reports that codec.
    QTest::newRow("no audio") << "video.mp4"
                              << "video.mp4" << R::NoAac << MergeInput::Audio << "avc1";
    QTest::newRow("Matroska video") << "video.mkv"
                                    << "audio.m4a" << R::NotMp4 << MergeInput::Video << "";
    QTest::newRow("ADTS audio") << "video.mp4"
                                << "audio.aac" << R::NotMp4 << MergeInput::Audio << "";
    QTest::newRow("video cut short") << "video-half.mp4"
                                     << "audio.m4a" << R::CutShort << MergeInput::Video << "";
    QTest::newRow("no audio file")
        << "video.mp4"
        << "missing.m4a" << R::InputUnreadable << MergeInput::Audio << "";
    QTest::newRow("video is a folder")
        << "."
        << "audio.m4a" << R::InputIsFolder << MergeInput::Video << "";
    QTest::newRow("audio is a folder") << "video.mp4"
                                       << "." << R::InputIsFolder << MergeInput::Audio << "";
}

void TestMp4Merge::refusals() {
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(R, result);
    QFETCH(MergeInput, input);
    QFETCH(QString, codec);
    // A fresh folder for each row, so the emptiness check sees only this merge's leftovers.
    QTemporaryDir out;
    const QString output = out.filePath("merged.mp4");
    Mp4Merger merger;
    merger.merge(QFile::encodeName(path(video)).constData(),
                 QFile::encodeName(path(audio)).constData(), QFile::encodeName(output).constData());
    QCOMPARE(merger.result(), result);
    QCOMPARE(merger.detail().input, input);
    if (!codec.isEmpty())
        QCOMPARE(QString::fromStdString(merger.detail().codec), codec);
    // A refused merge reports no output path.
    QVERIFY(merger.outputPath().empty());
    // Nothing is left behind, not even a part file.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
}

// A taken name gets "(1)" before the extension instead of being overwritten, and the file already
// there keeps its bytes.
void TestMp4Merge::neverReplacesAFile() {
    QTemporaryDir out;
    const QString taken = out.filePath("clip.mp4");
    QFile file(taken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("taken");
    file.close();
    Mp4Merger merger;
    merger.merge(QFile::encodeName(path("video.mp4")).constData(),
                 QFile::encodeName(path("audio.m4a")).constData(),
                 QFile::encodeName(taken).constData());
    QCOMPARE(merger.result(), R::Written);
    QCOMPARE(QString::fromStdString(merger.outputPath()), out.filePath("clip(1).mp4"));
    QCOMPARE(readAll(taken), QByteArray("taken"));
    // outputFor keeps a name that already ends in .mp4, dots elsewhere included, and appends .mp4
    // to a name without an extension. The dot in the folder a.b is not taken for an extension.
    QCOMPARE(QString::fromStdString(Mp4Merger::outputFor("a.b/clip.f137.mp4")),
             QString("a.b/clip.f137.mp4"));
    QCOMPARE(QString::fromStdString(Mp4Merger::outputFor("a.b/clip")), QString("a.b/clip.mp4"));
}

// Media data past 4 GB: chunk offsets of 64 bits and a media data box with a 64-bit size.
// The tracks of a real file, with their media put 5 GB further, stand in for a 5 GB input.
void TestMp4Merge::offsetsPast4GB() {
    const QByteArray file = readAll(path("video.mp4"));
    // Only the moov box of video.mp4 is needed. Mp4VideoTrack finds the video track in it and
    // supplies its sample description.
    const QByteArray moovBox = BoxView(file).box("moov");
    QVERIFY(!moovBox.isEmpty());
    const Mp4Box moov = Mp4Box::at(reinterpret_cast<const uint8_t *>(moovBox.constData()),
                                   uint64_t(moovBox.size()));
    Mp4VideoTrack track;
    QCOMPARE(track.find(moov), R::Ready);
    // 1 MiB fits 32-bit offsets. 5 GiB, 5368709120, is past UINT32_MAX, 4294967295, so it needs
    // co64 and a 64-bit mdat size.
    for (const quint64 mediaSize : {quint64(1) << 20, quint64(5) << 30}) {
        std::vector<MergedTrack> tracks(1);
        tracks[0].source = &track;
        tracks[0].description.assign(track.description().start(),
                                     track.description().start() + track.description().size());
        tracks[0].samples.push_back({0, 1000, 512, true, true, 0});
        tracks[0].samples.push_back({1000, 1000, 512, true, false, 0});
        // Two chunks, one at the start of the media and one 1000 bytes before its end. In the wide
        // case the second offset is the one that crosses 4 GB.
        tracks[0].chunks = {{0, 1}, {mediaSize - 1000, 1}};
        tracks[0].duration = 80;
        std::vector<uint8_t> header;
        QVERIFY(MergedMovieWriter::writeHeader(tracks, 1000, mediaSize, header));
        const QByteArray bytes(reinterpret_cast<const char *>(header.data()),
                               qsizetype(header.size()));
        const BoxView view(bytes);
        const bool wide = mediaSize > UINT32_MAX;
        const QByteArray stco = view.box("moov/trak/mdia/minf/stbl/stco");
        const QByteArray co64 = view.box("moov/trak/mdia/minf/stbl/co64");
        QCOMPARE(stco.isEmpty(), wide);
        QCOMPARE(co64.isEmpty(), !wide);
        // The media data starts right after the header, as the first offset says.
        const qsizetype mdatAt = view.offset("moov") + BoxView::u32(bytes, view.offset("moov"));
        QCOMPARE(bytes.mid(mdatAt + 4, 4), QByteArray("mdat"));
        // The header ends with the mdat box header, so the media's first byte sits at
        // header.size().
        const quint64 mediaStart = quint64(bytes.size());
        if (wide) {
            // A 32-bit size of 1 means a 64-bit size follows the type, at bytes 8 to 15. That size
            // counts the 16-byte header, hence mediaSize + 16.
            QCOMPARE(BoxView::u32(bytes, mdatAt), 1u);
            QCOMPARE(quint64(BoxView::u32(bytes, mdatAt + 8)) << 32 |
                         BoxView::u32(bytes, mdatAt + 12),
                     mediaSize + 16);
            // co64 is a full box: size, type and version with flags take 12 bytes, then comes the
            // entry count, then each offset as two 32-bit halves.
            QCOMPARE(BoxView::u32(co64, 12), 2u);
            // Offsets count from the start of the file, so the first chunk sits at mediaStart and
            // the second at mediaStart + mediaSize - 1000.
            QCOMPARE(quint64(BoxView::u32(co64, 16)) << 32 | BoxView::u32(co64, 20), mediaStart);
            QCOMPARE(quint64(BoxView::u32(co64, 24)) << 32 | BoxView::u32(co64, 28),
                     mediaStart + mediaSize - 1000);
        } else {
            // The 8-byte mdat header is counted in the size: 1048584 for 1 MiB.
            QCOMPARE(quint64(BoxView::u32(bytes, mdatAt)), mediaSize + 8);
            // entries gives the count followed by the offsets. With mediaSize 1048576, the second
            // offset is mediaStart + 1047576.
            QCOMPARE(
                BoxView::entries(stco),
                (QList<quint32>{2, quint32(mediaStart), quint32(mediaStart + mediaSize - 1000)}));
        }
        // Only the key frame is listed as a sync sample.
        QCOMPARE(BoxView::entries(view.box("moov/trak/mdia/minf/stbl/stss")),
                 (QList<quint32>{1, 1}));
    }
}

QTEST_GUILESS_MAIN(TestMp4Merge)
#include "tst_mp4merge.moc"
