/*
 * Runs the program that CLIPWREN_CONVERT names as a child process, on media made once in
 * initTestCase, and checks what it prints, its exit code and the files it leaves. convert starts
 * it in a working folder with the sanitizer log settings. tool runs ffmpeg or ffprobe and fails on
 * any error. probe and decoded reduce a file to stream descriptions, tags, per-packet sizes and
 * hashes, and decoded samples. Each row copies sources under new names into a fresh QTemporaryDir,
 * and cleanup fails any test whose children wrote a sanitizer report.
 */
#include "SanitizerLog.h"

#include <QtTest>

// Runs the built clipwren-convert on files made with ffmpeg and reads the music
// files back with ffprobe.
class TestClipwrenConvert : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void converts_data();
    void converts();
    void neverReplacesAFile();
    void merges_data();
    void merges();
    void sameStemAtOnce();
    void namesStayOnTheirLine_data();
    void namesStayOnTheirLine();
    void reportsFailures_data();
    void reportsFailures();
    void usageErrors_data();
    void usageErrors();
    void help();
    void info_data();
    void info();

private:
    // exitCode stays -1 when the converter crashes or runs past two minutes, a value that no row
    // expects.
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // Every field stays empty when the first ffprobe run fails, and packets also stays empty when
    // only the second run fails.
    struct Probe {
        QStringList streams; // "codec_type/codec_name/sample_rate"
        QString title;
        QString artist;
        QStringList packets; // "size,hash"
    };

    Run convert(const QString &workDir, const QStringList &arguments);
    bool tool(const QString &program, const QStringList &arguments, QByteArray *out = nullptr);
    Probe probe(const QString &path);
    // The audio ffmpeg decodes, edit list applied, as 16-bit samples.
    QByteArray decoded(const QString &path);
    QString source(const QString &name) const { return sources.filePath(name); }
    QString copied(const QTemporaryDir &dir, const QString &sourceName, const QString &name);

    QTemporaryDir sources;
    SanitizerLog sanitizerLog;
};

// A sanitized converter ends with 1 on a report, which a failure case would take for its own.
void TestClipwrenConvert::cleanup() {
    // takeReports also deletes the files it reads, so each report fails only the test during which
    // it was written.
    const QString reports = sanitizerLog.takeReports();
    QVERIFY2(reports.isEmpty(), qPrintable(reports));
}

// Waits up to two minutes. A timeout, a crash or a non-zero exit prints the command and its errors
// and returns false, and out is filled only on success.
bool TestClipwrenConvert::tool(const QString &program, const QStringList &arguments,
                               QByteArray *out) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    return true;
}

// Starts the converter in workDir, so relative arguments and the results it writes resolve there.
TestClipwrenConvert::Run TestClipwrenConvert::convert(const QString &workDir,
                                                      const QStringList &arguments) {
    QProcess process;
    // Each run gets the sanitizer log_path settings, so any reports land where cleanup reads them.
    process.setProcessEnvironment(sanitizerLog.environment());
    process.setWorkingDirectory(workDir);
    process.start(CLIPWREN_CONVERT, arguments);
    Run run;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    // Output is read even when the run failed, so rows can compare the messages of a failed run.
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Makes two ffprobe runs: one for streams and tags, and one for the packets of the first audio
// stream.
TestClipwrenConvert::Probe TestClipwrenConvert::probe(const QString &path) {
    Probe result;
    QByteArray json;
    if (!tool("ffprobe",
              {"-v", "error", "-of", "json", "-show_entries",
               "stream=codec_type,codec_name,sample_rate:format_tags=title,artist", path},
              &json))
        return result;
    // ffprobe's JSON gives sample_rate as text and leaves it out for video, so a video stream
    // reads "video/h264/".
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    for (const QJsonValue &stream : root["streams"].toArray()) {
        const QJsonObject s = stream.toObject();
        result.streams << s["codec_type"].toString() + "/" + s["codec_name"].toString() + "/" +
                              s["sample_rate"].toString();
    }
    // Title and artist are read from the container's tags, and are empty when absent.
    const QJsonObject tags = root["format"].toObject()["tags"].toObject();
    result.title = tags["title"].toString();
    result.artist = tags["artist"].toString();

    // JSON, because the packet side data of MP4 input breaks the lines of flat formats.
    QByteArray packets;
    // Reads only the first audio stream. Each packet becomes "size,hash" with its MD5, so equal
    // lists mean the same bytes in the same order.
    if (tool("ffprobe",
             {"-v", "error", "-of", "json", "-select_streams", "a:0", "-show_entries",
              "packet=size,data_hash", "-show_data_hash", "MD5", path},
             &packets)) {
        for (const QJsonValue &packet : QJsonDocument::fromJson(packets)["packets"].toArray()) {
            const QJsonObject p = packet.toObject();
            result.packets << p["size"].toString() + "," + p["data_hash"].toString();
        }
    }
    return result;
}

QByteArray TestClipwrenConvert::decoded(const QString &path) {
    QByteArray samples;
    // Writes the first audio stream as raw little-endian 16-bit samples to standard output; the
    // result is empty when ffmpeg fails.
    tool("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-"}, &samples);
    return samples;
}

// Copies a source into dir under name and returns the new path.
QString TestClipwrenConvert::copied(const QTemporaryDir &dir, const QString &sourceName,
                                    const QString &name) {
    const QString path = dir.filePath(name);
    // Parent folders are made first, so names such as my.videos/clip land in a subfolder.
    QDir().mkpath(QFileInfo(path).path());
    QFile::copy(source(sourceName), path);
    return path;
}

void TestClipwrenConvert::initTestCase() {
    // Everything here needs both tools, so without them the whole test case is skipped.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() ||
        QStandardPaths::findExecutable("ffprobe").isEmpty())
        QSKIP("ffmpeg and ffprobe are needed");
    QVERIFY(sources.isValid());

    // Noise gives AAC packets of varying sizes, so that a shifted range shows.
    const QStringList video{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25"};
    // av.mp4 holds 6 s of 160x120 H.264 with stereo 44100 Hz AAC. av.flv, audioonly.flv,
    // tagged.mp4, video.mp4 and audio.m4a are stream copies of it, so their AAC packets are its
    // own.
    QVERIFY(
        tool("ffmpeg", QStringList{"-v", "error", "-y"} + video +
                           QStringList{"-f", "lavfi", "-i", "anoisesrc=r=44100:a=0.3", "-ac", "2",
                                       "-t", "6", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                                       "aac", "-b:a", "128k", source("av.mp4")}));
    QVERIFY(tool("ffmpeg", {"-v", "error", "-y", "-i", source("av.mp4"), "-c", "copy", "-f", "flv",
                            source("av.flv")}));
    // mp3.flv holds 2 s of mono 22050 Hz MP3 with FLV1 video. It is the only source FLV whose
    // audio is not AAC.
    QVERIFY(tool("ffmpeg", QStringList{"-v", "error", "-y"} + video +
                               QStringList{"-f", "lavfi", "-i", "anoisesrc=r=22050:a=0.3", "-ac",
                                           "1", "-t", "2", "-c:v", "flv1", "-c:a", "libmp3lame",
                                           "-f", "flv", source("mp3.flv")}));
    QVERIFY(tool("ffmpeg", {"-v", "error", "-y", "-i", source("av.mp4"), "-vn", "-c", "copy", "-f",
                            "flv", source("audioonly.flv")}));
    QVERIFY(tool("ffmpeg",
                 {"-v", "error", "-y", "-i", source("av.mp4"), "-c", "copy", "-metadata",
                  "title=Own Title", "-metadata", "artist=Own Artist", source("tagged.mp4")}));
    // surround.flv holds 1 s of six-channel 48000 Hz AAC and no video.
    QVERIFY(tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=r=48000:a=0.3:d=1",
                            "-ac", "6", "-c:a", "aac", "-f", "flv", source("surround.flv")}));
    // video.mp4 and audio.m4a split av.mp4 into its two streams for the merge tests.
    QVERIFY(tool("ffmpeg", {"-v", "error", "-y", "-i", source("av.mp4"), "-an", "-c", "copy",
                            source("video.mp4")}));
    QVERIFY(tool("ffmpeg", {"-v", "error", "-y", "-i", source("av.mp4"), "-vn", "-c", "copy",
                            source("audio.m4a")}));
    QFile text(source("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("hello world, no media in here\n");
    text.close();
    // 4096 zero bytes, copied under an .flv name for the corrupted-FLV row.
    QFile zeros(source("zeros.bin"));
    QVERIFY(zeros.open(QIODevice::WriteOnly));
    zeros.write(QByteArray(4096, '\0'));
    // A folder with a media extension, for the rows that pass a folder where a file is expected.
    QVERIFY(QDir(sources.path()).mkdir("folder.flv"));
}

void TestClipwrenConvert::converts_data() {
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QStringList>("cut");
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");

    const QStringList whole;
    // The cut runs from 1.5 s to 3.25 s; the flv row passes the same cut in the --cut= form.
    const QStringList cut{"--cut", "0:01.500-0:03.250"};
    QTest::newRow("mp4 whole") << "av.mp4"
                               << "Band - Song.mp4" << whole << "Band - Song.m4a"
                               << "Band"
                               << "Song";
    QTest::newRow("mp4 cut") << "av.mp4"
                             << "Band - Song.mp4" << cut << "Band - Song.m4a"
                             << "Band"
                             << "Song";
    QTest::newRow("flv whole") << "av.flv"
                               << "clip.flv" << whole << "clip.m4a"
                               << ""
                               << "";
    QTest::newRow("flv cut") << "av.flv"
                             << "clip.flv" << QStringList{"--cut=0:01.500-0:03.250"} << "clip.m4a"
                             << ""
                             << "";
    // The container is told from the content, not from the extension, both in this row and in "flv
    // named .mp4".
    QTest::newRow("mp4 named .flv") << "av.mp4"
                                    << "disguised.flv" << whole << "disguised.m4a"
                                    << ""
                                    << "";
    QTest::newRow("audio-only flv") << "audioonly.flv"
                                    << "Band - Song.flv" << whole << "Band - Song.m4a"
                                    << "Band"
                                    << "Song";
    QTest::newRow("flv named .mp4") << "av.flv"
                                    << "disguised.mp4" << whole << "disguised.m4a"
                                    << ""
                                    << "";
    QTest::newRow("cyrillic name") << "av.mp4"
                                   << "Гурт - Пісня.mp4" << whole << "Гурт - Пісня.m4a"
                                   << "Гурт"
                                   << "Пісня";
    QTest::newRow("japanese name, flv") << "av.flv"
                                        << "歌手 - 曲.flv" << whole << "歌手 - 曲.m4a"
                                        << "歌手"
                                        << "曲";
    // The dot in the folder name is not taken as the file's extension, so .m4a is appended to
    // clip.
    QTest::newRow("no dot in the file name") << "av.mp4"
                                             << "my.videos/clip" << whole << "my.videos/clip.m4a"
                                             << ""
                                             << "";
    // A single hyphen names only a file without a title and an artist of its own.
    QTest::newRow("single hyphen, own tags") << "tagged.mp4"
                                             << "ap-tags.mp4" << whole << "ap-tags.m4a"
                                             << "Own Artist"
                                             << "Own Title";
    // With no tags of its own, ap-tags splits at the hyphen into the artist ap and the title tags.
    QTest::newRow("single hyphen, no tags") << "av.mp4"
                                            << "ap-tags.mp4" << whole << "ap-tags.m4a"
                                            << "ap"
                                            << "tags";
    // A spaced hyphen names the artist and title even over the file's own tags.
    QTest::newRow("spaced hyphen over own tags") << "tagged.mp4"
                                                 << "Band - Song.mp4" << whole << "Band - Song.m4a"
                                                 << "Band"
                                                 << "Song";
    // The longest name file systems take: its temporary name must be shorter.
    QTest::newRow("255-byte name")
        << "av.mp4" << QString(251, 'a') + ".mp4" << whole << QString(251, 'a') + ".m4a"
        << ""
        << "";
    QTest::newRow("dotted folder") << "av.mp4"
                                   << "my.videos/A - B.mp4" << whole << "my.videos/A - B.m4a"
                                   << "A"
                                   << "B";
}

void TestClipwrenConvert::converts() {
    QFETCH(QString, sourceName);
    QFETCH(QString, inputName);
    QFETCH(QStringList, cut);
    QFETCH(QString, outputName);
    QFETCH(QString, artist);
    QFETCH(QString, title);

    // Each row works in its own folder, so output names never collide across rows.
    QTemporaryDir dir;
    copied(dir, sourceName, inputName);
    const Run run = convert(dir.path(), cut + QStringList{inputName});
    QCOMPARE(run.exitCode, 0);
    // Each input gives one line: the output name, a tab, then the message.
    QCOMPARE(QString::fromUtf8(run.out), outputName + "\tConversion successful !\n");

    // The source is probed rather than the copy, which holds the same bytes.
    const Probe in = probe(source(sourceName));
    const Probe out = probe(dir.filePath(outputName));
    // Every source row keeps one AAC stream at 44100 Hz and no video.
    QCOMPARE(out.streams, QStringList{"audio/aac/44100"});
    QCOMPARE(out.artist, artist);
    QCOMPARE(out.title, title);
    QVERIFY(!in.packets.isEmpty());

    if (cut.isEmpty()) {
        // A whole conversion copies the packets unchanged and decodes to the same samples. The
        // emptiness check keeps two failed decodes from comparing equal.
        QCOMPARE(out.packets, in.packets);
        const QByteArray samples = decoded(dir.filePath(outputName));
        QVERIFY(!samples.isEmpty() && samples == decoded(source(sourceName)));
        return;
    }
    // The kept packets are one run of the source's, from about 1.5 s to about 3.25 s
    // (a packet is 1024 samples, 23.2 ms; both converters keep the packet in which
    // a cut time falls).
    const qsizetype first = in.packets.indexOf(out.packets.value(0));
    QVERIFY(first >= 0);
    QCOMPARE(out.packets, in.packets.mid(first, out.packets.size()));
    const double packetSeconds = 1024.0 / 44100;
    // One packet lasts about 23.2 ms, so the cut starts near packet 65 (1.5 / 0.0232) and ends
    // near packet 140 (3.25 / 0.0232). Each end must fall within three packets, about 70 ms.
    QVERIFY2(qAbs(first * packetSeconds - 1.5) < 3 * packetSeconds,
             qPrintable(QString::number(first)));
    const double end = (first + out.packets.size()) * packetSeconds;
    QVERIFY2(qAbs(end - 3.25) < 3 * packetSeconds, qPrintable(QString::number(end)));
}

void TestClipwrenConvert::neverReplacesAFile() {
    QTemporaryDir dir;
    // song.mp4 and song.flv share the stem song, as does the existing song.m4a.
    copied(dir, "av.mp4", "song.mp4");
    copied(dir, "av.flv", "song.flv");
    QFile existing(dir.filePath("song.m4a"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    // song.m4a already exists, so the three results take song(1), song(2) and song(3) in argument
    // order. song.mp4, given twice, gets two files.
    const Run run = convert(dir.path(), {"song.mp4", "song.flv", "song.mp4"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(run.out), "song(1).m4a\tConversion successful !\n"
                                         "song(2).m4a\tConversion successful !\n"
                                         "song(3).m4a\tConversion successful !\n");
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep me"));
    // song(2).m4a comes from the FLV, the second argument.
    QCOMPARE(probe(dir.filePath("song(2).m4a")).packets, probe(source("av.flv")).packets);
}

void TestClipwrenConvert::merges_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");

    // The video's own name is taken: the next free one is.
    QTest::newRow("named after the video") << QStringList{"--merge", "video.mp4", "audio.m4a"} << 0
                                           << "video(1).mp4\tMerge successful !\n";
    QTest::newRow("named") << QStringList{"--merge", "video.mp4", "audio.m4a", "-o", "both.mp4"}
                           << 0 << "both.mp4\tMerge successful !\n";
    // taken.mp4 is made beforehand, so an output option that comes first still counts and the
    // taken name gets (1).
    QTest::newRow("named before the inputs")
        << QStringList{"--output", "taken.mp4", "--merge", "video.mp4", "audio.m4a"} << 0
        << "taken(1).mp4\tMerge successful !\n";
    // Each refused merge prints the name of the video argument, even when the audio is at fault.
    QTest::newRow("no video") << QStringList{"--merge", "audio.m4a", "audio.m4a"} << 1
                              << "audio.m4a\tNo video in the video file !\n";
    QTest::newRow("audio in FLV") << QStringList{"--merge", "video.mp4", "av.flv"} << 1
                                  << "video.mp4\tThe audio file is not an MP4 file !\n";
    QTest::newRow("missing video") << QStringList{"--merge", "missing.mp4", "audio.m4a"} << 1
                                   << "missing.mp4\tUnable to read the video file !\n";
    QTest::newRow("audio is a folder") << QStringList{"--merge", "video.mp4", "folder.m4a"} << 1
                                       << "video.mp4\tThe audio file is a folder !\n";
    // The printed name escapes the line break, while the file gets the name as given.
    QTest::newRow("name with a line break")
        << QStringList{"--merge", "video.mp4", "audio.m4a", "-o", "two\nlines.mp4"} << 0
        << "two\\nlines.mp4\tMerge successful !\n";
}

void TestClipwrenConvert::merges() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // Every row sees the same files: the inputs, a folder named folder.m4a and an existing
    // taken.mp4.
    copied(dir, "video.mp4", "video.mp4");
    copied(dir, "audio.m4a", "audio.m4a");
    copied(dir, "av.flv", "av.flv");
    QVERIFY(QDir(dir.path()).mkdir("folder.m4a"));
    QFile taken(dir.filePath("taken.mp4"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("keep me");
    taken.close();
    // Files present before the run, so only new files count as written.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    const Run run = convert(dir.path(), arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(run.out), expected);
    // taken.mp4 is checked after every row, success or failure, so no merge writes over it.
    QVERIFY(taken.open(QIODevice::ReadOnly));
    QCOMPARE(taken.readAll(), QByteArray("keep me"));
    QStringList written;
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        if (!before.contains(name))
            written << name;
    if (exitCode != 0) {
        // A refused merge leaves nothing behind.
        QCOMPARE(written, QStringList());
        return;
    }
    // The printed name has its line break escaped; the file has it as it is.
    QCOMPARE(written, QStringList{expected.section('\t', 0, 0).replace("\\n", "\n")});
    const Probe out = probe(dir.filePath(written.front()));
    // The video stream has no sample rate, hence the trailing slash.
    QCOMPARE(out.streams, (QStringList{"video/h264/", "audio/aac/44100"}));
    // The audio is copied from audio.m4a packet for packet.
    QCOMPARE(out.packets, probe(source("audio.m4a")).packets);
}

// big.flv and big.mp4 converted by two programs at the same time: each music file is
// written under a temporary name of its own, and each holds its own input's audio.
void TestClipwrenConvert::sameStemAtOnce() {
    QTemporaryDir dir;
    copied(dir, "av.mp4", "big.mp4");
    // Different inputs under one stem, so a mixed-up result would show in its stream rate.
    copied(dir, "surround.flv", "big.flv");
    QProcess flv;
    QProcess mp4;
    // Both are started before either is waited on, so they run at the same time and race for
    // big.m4a.
    for (const auto &[process, input] : {std::pair{&flv, "big.flv"}, std::pair{&mp4, "big.mp4"}}) {
        process->setProcessEnvironment(sanitizerLog.environment());
        process->setWorkingDirectory(dir.path());
        process->start(CLIPWREN_CONVERT, {input});
    }
    QVERIFY(flv.waitForFinished(120000) && mp4.waitForFinished(120000));
    QCOMPARE(flv.exitCode(), 0);
    QCOMPARE(mp4.exitCode(), 0);
    const QString flvLine = QString::fromUtf8(flv.readAllStandardOutput());
    const QString mp4Line = QString::fromUtf8(mp4.readAllStandardOutput());
    const QStringList lines = QStringList{flvLine, mp4Line};
    // Which of the two gets big.m4a depends on timing, so both orders are accepted.
    QVERIFY2(lines == QStringList({"big.m4a\tConversion successful !\n",
                                   "big(1).m4a\tConversion successful !\n"}) ||
                 lines == QStringList({"big(1).m4a\tConversion successful !\n",
                                       "big.m4a\tConversion successful !\n"}),
             qPrintable(lines.join("")));
    const QString fromFlv = dir.filePath(flvLine.section('\t', 0, 0));
    const QString fromMp4 = dir.filePath(mp4Line.section('\t', 0, 0));
    // The stream rates tell the results apart: 48000 from the surround FLV and 44100 from the MP4.
    QCOMPARE(probe(fromFlv).streams, QStringList{"audio/aac/48000"});
    QCOMPARE(probe(fromFlv).packets, probe(source("surround.flv")).packets);
    QCOMPARE(probe(fromMp4).streams, QStringList{"audio/aac/44100"});
    QCOMPARE(probe(fromMp4).packets, probe(source("av.mp4")).packets);
    QVERIFY(!decoded(fromFlv).isEmpty() && decoded(fromFlv) == decoded(source("surround.flv")));
    QVERIFY(!decoded(fromMp4).isEmpty() && decoded(fromMp4) == decoded(source("av.mp4")));
    // No temporary .part file is left once both have finished.
    QCOMPARE(QDir(dir.path()).entryList({"*.part"}, QDir::Files), QStringList());
}

// Names are printed with their line breaks, tabs and backslashes escaped, so that each
// result stays one line of two fields.
void TestClipwrenConvert::namesStayOnTheirLine_data() {
    QTest::addColumn<QString>("inputName");
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<QString>("expected");
    QTest::newRow("line break") << "two\nlines.mp4"
                                << "two\nlines.m4a"
                                << "two\\nlines.m4a\tConversion successful !\n";
    QTest::newRow("tab and carriage return") << "a\tb\r.flv"
                                             << "a\tb\r.m4a"
                                             << "a\\tb\\r.m4a\tConversion successful !\n";
    QTest::newRow("backslash before n") << "back\\nslash.mp4"
                                        << "back\\nslash.m4a"
                                        << "back\\\\nslash.m4a\tConversion successful !\n";
    QTest::newRow("other control character") << "bell\x07.mp4"
                                             << "bell\x07.m4a"
                                             << "bell\\x07.m4a\tConversion successful !\n";
    // The refused row has no output name, so only its printed line is compared, not its exit code
    // or a file.
    QTest::newRow("refused") << "notes\n.txt" << QString() << "notes\\n.txt\tNot an MP4 file !\n";
}

void TestClipwrenConvert::namesStayOnTheirLine() {
    QFETCH(QString, inputName);
    QFETCH(QString, outputName);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // The source is chosen by the name's extension: .flv and .txt names take their own kind, and
    // every other name takes av.mp4.
    copied(dir,
           inputName.endsWith(".flv")   ? "av.flv"
           : inputName.endsWith(".txt") ? "notes.txt"
                                        : "av.mp4",
           inputName);
    const Run run = convert(dir.path(), {inputName});
    QCOMPARE(QString::fromUtf8(run.out), expected);
    if (outputName.isEmpty())
        return;
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(probe(dir.filePath(outputName)).packets,
             probe(source(inputName.endsWith(".flv") ? "av.flv" : "av.mp4")).packets);
}

void TestClipwrenConvert::reportsFailures_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("expected");

    // A missing file is reported in the format its extension names, MP4 or FLV.
    QTest::newRow("missing mp4") << QStringList{"missing.mp4"}
                                 << "missing.mp4\tUnable to read input MP4 file !\n";
    QTest::newRow("missing flv") << QStringList{"missing.flv"}
                                 << "missing.flv\tUnable to read input FLV file !\n";
    // An FLV whose audio is MP3 is refused, because only AAC converts.
    QTest::newRow("mp3 in flv") << QStringList{"mp3.flv"}
                                << "mp3.flv\tMusic format in FLV is not AAC !\n";
    QTest::newRow("text file") << QStringList{"notes.txt"} << "notes.txt\tNot an MP4 file !\n";
    // With a bad cut every file is reported and none is converted.
    QTest::newRow("stop before start") << QStringList{"--cut", "0:03-0:01", "good.mp4", "good.flv"}
                                       << "good.mp4\tThe cut's stop is not after its start !\n"
                                          "good.flv\tThe cut's stop is not after its start !\n";
    QTest::newRow("cut after the end") << QStringList{"--cut", "1:00-1:10", "good.mp4", "good.flv"}
                                       << "good.mp4\tThe cut holds no audio !\n"
                                          "good.flv\tThe cut holds no audio !\n";
    // A folder is refused with or without a media extension.
    QTest::newRow("folders") << QStringList{"folder.mp4", "folder"}
                             << "folder.mp4\tThis is a folder, not a file !\n"
                                "folder\tThis is a folder, not a file !\n";
    QTest::newRow("zeros named flv")
        << QStringList{"zeros.flv"} << "zeros.flv\tCorrupted FLV file !\n";
    // A failure takes no number, so the second good file gets good(1), and the run still ends with
    // 1.
    QTest::newRow("one bad among good") << QStringList{"good.mp4", "missing.mp4", "good.flv"}
                                        << "good.m4a\tConversion successful !\n"
                                           "missing.mp4\tUnable to read input MP4 file !\n"
                                           "good(1).m4a\tConversion successful !\n";
}

void TestClipwrenConvert::reportsFailures() {
    QFETCH(QStringList, inputs);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // Every input that any row names is present, except missing.mp4 and missing.flv.
    copied(dir, "mp3.flv", "mp3.flv");
    copied(dir, "audioonly.flv", "audioonly.flv");
    copied(dir, "notes.txt", "notes.txt");
    copied(dir, "zeros.bin", "zeros.flv");
    copied(dir, "av.mp4", "good.mp4");
    copied(dir, "av.flv", "good.flv");
    QVERIFY(QDir(dir.path()).mkdir("folder.mp4"));
    QVERIFY(QDir(dir.path()).mkdir("folder"));

    const Run run = convert(dir.path(), inputs);
    // Every row holds at least one failure, so each run ends with 1.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(QString::fromUtf8(run.out), expected);
    // A failed conversion leaves no music file behind.
    const QStringList written = QDir(dir.path()).entryList({"*.m4a"}, QDir::Files);
    // The .m4a count equals the successes printed, so a failed conversion leaves no music file.
    QCOMPARE(written.size(), expected.count("Conversion successful"));
}

void TestClipwrenConvert::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("cut without value") << QStringList{"--cut"};
    QTest::newRow("cut without file") << QStringList{"--cut", "0:01-0:02"};
    QTest::newRow("cut without stop") << QStringList{"--cut", "0:01", "a.mp4"};
    // Milliseconds need three digits: 0:01.5 is refused, while 0:01.500 is accepted.
    QTest::newRow("one millisecond digit") << QStringList{"--cut", "0:01.5-0:02", "a.mp4"};
    QTest::newRow("negative time") << QStringList{"--cut", "-0:01-0:02", "a.mp4"};
    QTest::newRow("letters") << QStringList{"--cut", "a:01-0:02", "a.mp4"};
    // A time too large for 32 bits counts as a usage error.
    QTest::newRow("beyond 32 bits") << QStringList{"--cut", "999999999:00-0:02", "a.mp4"};
    QTest::newRow("cut twice") << QStringList{"--cut", "0:01-0:02", "--cut", "0:03-0:04", "a.mp4"};
    QTest::newRow("unknown option") << QStringList{"--fast", "a.mp4"};
    // --info takes exactly one file and no cut, and --merge takes exactly two files and no cut.
    QTest::newRow("info of two files") << QStringList{"--info", "a.flv", "b.flv"};
    QTest::newRow("info with cut") << QStringList{"--info", "--cut", "0:01-0:02", "a.flv"};
    QTest::newRow("merge of one file") << QStringList{"--merge", "a.mp4"};
    QTest::newRow("merge of three files") << QStringList{"--merge", "a.mp4", "a.mp4", "a.mp4"};
    QTest::newRow("merge with cut")
        << QStringList{"--merge", "--cut", "0:01-0:02", "a.mp4", "a.mp4"};
    // -o is allowed only with --merge, only once, and only when a name follows it.
    QTest::newRow("output without merge") << QStringList{"-o", "b.m4a", "a.mp4"};
    QTest::newRow("output without name") << QStringList{"--merge", "a.mp4", "a.mp4", "-o"};
    QTest::newRow("output twice") << QStringList{"--merge", "a.mp4", "a.mp4", "-o",
                                                 "b.mp4",   "-o",    "c.mp4"};
}

void TestClipwrenConvert::usageErrors() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    // a.mp4 exists, so a refusal comes from the arguments and not from a missing file.
    copied(dir, "av.mp4", "a.mp4");

    const Run run = convert(dir.path(), arguments);
    // A usage error ends with 2, prints nothing on standard output, shows the usage on standard
    // error and writes no file.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("Usage: clipwren-convert"), run.err.constData());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.mp4"});
}

void TestClipwrenConvert::help() {
    // --help prints the usage on standard output and ends with 0, unlike a usage error.
    const Run run = convert(sources.path(), {"--help"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.startsWith("Usage: clipwren-convert"));
    QVERIFY(run.out.contains("--cut START-STOP"));
    QVERIFY(run.out.contains("--info"));
    QVERIFY(run.out.contains("--merge VIDEO AUDIO [-o OUT]"));
}

void TestClipwrenConvert::info_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expected");

    // Rates are printed cut to whole kHz, so 44100 shows as 44 and 22050 as 22.
    QTest::newRow("aac") << "av.flv" << 0
                         << "File: av.flv\nSound format: Stereo AAC\nSample size: 16 bit\n"
                            "Sample rate: 44 kHz\n";
    QTest::newRow("mono mp3") << "mp3.flv" << 0
                              << "File: mp3.flv\nSound format: Mono MP3\nSample size: 16 bit\n"
                                 "Sample rate: 22 kHz\n";
    // Channels from the AudioSpecificConfig, beyond stereo too.
    QTest::newRow("5.1 aac") << "surround.flv" << 0
                             << "File: surround.flv\nSound format: 5.1 AAC\nSample size: 16 bit\n"
                                "Sample rate: 48 kHz\n";
    // --info takes only FLV, so an MP4 is refused with exit code 1.
    QTest::newRow("not flv") << "av.mp4" << 1 << "av.mp4\tNot a valid FLV file !\n";
    QTest::newRow("missing") << "missing.flv" << 1 << "missing.flv\tUnable to read FLV file !\n";
    QTest::newRow("folder") << "folder.flv" << 1 << "folder.flv\tThis is a folder, not a file !\n";
}

void TestClipwrenConvert::info() {
    QFETCH(QString, file);
    QFETCH(int, exitCode);
    QFETCH(QString, expected);

    const Run run = convert(sources.path(), {"--info", file});
    QCOMPARE(QString::fromUtf8(run.out), expected);
    QCOMPARE(run.exitCode, exitCode);
}

QTEST_GUILESS_MAIN(TestClipwrenConvert)
#include "tst_clipwrenconvert.moc"
