/*
 * Builds MP4-family test files with VLC, HandBrake's CLI and two npm muxers under Node, each only
 * where its tool is installed, and records a skip reason for each file it could not make. make()
 * runs the three makers in a fixed order and stops at the first error. Each maker checks for its
 * tool, makes its source with ffmpeg, runs the external program once per output and then requires
 * a non-empty file. Skip reasons live in skipped_, keyed by the same file names that names()
 * lists.
 */
#include "OtherMuxers.h"

#include "FfmpegTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <unistd.h>

namespace {
// Listed in the order of the muxers in makeWithVlc, which pairs each file with its muxer by index:
// mov, mp4, then mp4frag.
const QStringList vlcFiles{"vlc.mov", "vlc.mp4", "vlc-fragments.mp4"};
// Paired by index with the audio settings in makeWithHandBrake: the .mp4 at 44.1 kHz stereo, the
// .m4v at 48 kHz mono.
const QStringList handBrakeFiles{"handbrake.mp4", "handbrake.m4v"};
// The first three come from mp4-muxer.js in three layouts and the last from muxjs.js; the runs
// list in makeWithNode uses these indexes.
const QStringList nodeFiles{"mp4-muxer.mp4", "mp4-muxer-faststart.mp4", "mp4-muxer-fragments.mp4",
                            "muxjs.mp4"};

// Empty when program ends well within a minute, else its complaint.
QString run(const QString &program, const QStringList &args,
            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, args);
    // The wait is capped at 60000 ms; after a timeout the process is killed and waited for again,
    // so it does not outlive the call.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return program + " timed out";
    }
    // A crash fails even if the exit code reads 0.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return QString();
    // Only the last 2000 bytes of standard error are kept, followed by the command line that
    // failed.
    return QString::fromLocal8Bit(process.readAllStandardError().right(2000)) + " (" + program +
           " " + args.join(' ') + ")";
}

// A tool that reports success but leaves the file missing or empty still fails: QFileInfo gives
// size 0 for a file that does not exist.
QString madeOrWhy(const QString &error, const QString &path) {
    if (!error.isEmpty())
        return error;
    return QFileInfo(path).size() > 0 ? QString() : path + " is empty";
}
} // namespace

QStringList OtherMuxers::names() {
    return vlcFiles + handBrakeFiles + nodeFiles;
}

QString OtherMuxers::npmFolder() {
    const QString given = qEnvironmentVariable("CLIPWREN_NPM_MUXERS");
    // A non-empty CLIPWREN_NPM_MUXERS replaces the default folder under the home directory.
    return given.isEmpty() ? QDir::homePath() + "/.cache/clipwren/npm" : given;
}

// QHash::insert replaces an earlier reason for the same name, so the last skip wins.
void OtherMuxers::skip(const QStringList &names, const QString &reason) {
    for (const QString &name : names)
        skipped_.insert(name, reason);
}

QString OtherMuxers::make(const QString &folder) {
    // The makers run in the order names() lists their files; the first error ends the loop, so
    // later makers neither write their files nor mark them skipped.
    for (const auto &maker :
         {&OtherMuxers::makeWithVlc, &OtherMuxers::makeWithHandBrake, &OtherMuxers::makeWithNode}) {
        const QString error = (this->*maker)(folder);
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QString OtherMuxers::makeWithVlc(const QString &folder) {
    // A missing cvlc marks the three VLC files skipped and is not an error, so make() goes on to
    // HandBrake.
    if (QStandardPaths::findExecutable("cvlc").isEmpty()) {
        skip(vlcFiles, "VLC is not installed (apt-get install vlc-bin vlc-plugin-base)");
        return QString();
    }
    // VLC refuses to run as root: then it runs as nobody in a folder open to it.
    QTemporaryDir work(QDir::tempPath() + "/clipwren-vlc-XXXXXX");
    // Others may read, write and enter the folder, so cvlc running as uid 65534 can read the
    // source and write its outputs there.
    QFile::setPermissions(work.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString source = work.filePath("source.mov");
    // Six seconds of MPEG-4 video and 16-bit PCM audio; VLC transcodes both into H.264 and AAC
    // itself.
    QString error = FfmpegTools::make(
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
         "sine=frequency=440:duration=6", "-c:v", "mpeg4", "-c:a", "pcm_s16le", source});
    if (!error.isEmpty())
        return error;
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadOther);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME points into the work folder, where the unprivileged user can write whatever VLC keeps
    // per user.
    environment.insert("HOME", work.path());
    // setpriv switches to uid and gid 65534 and drops the supplementary groups before it runs cvlc
    // with the same arguments.
    const QStringList asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups", "cvlc"};
    const QStringList muxers{"mov", "mp4", "mp4frag"};
    for (int i = 0; i < muxers.size(); ++i) {
        const QString made = work.filePath(vlcFiles[i]);
        const QStringList args = {
            "-q", "--no-interact", source,
            "--sout=#transcode{vcodec=h264,acodec=mp4a,ab=128,channels=2,samplerate=44100}:"
            "std{access=file,mux=" +
                muxers[i] + ",dst=" + made + "}",
            "vlc://quit"};
        // Under root the command goes through setpriv; otherwise cvlc runs as the current user.
        error = geteuid() == 0 ? run("setpriv", asNobody + args, environment)
                               : run("cvlc", args, environment);
        error = madeOrWhy(error, made);
        if (!error.isEmpty())
            return error;
        // Each file is copied out because work, with everything in it, is removed when the
        // QTemporaryDir goes out of scope.
        QFile::copy(made, QDir(folder).filePath(vlcFiles[i]));
    }
    return QString();
}

QString OtherMuxers::makeWithHandBrake(const QString &folder) {
    // As with VLC, a missing HandBrakeCLI marks its files skipped and is not an error.
    if (QStandardPaths::findExecutable("HandBrakeCLI").isEmpty()) {
        skip(handBrakeFiles, "HandBrake's CLI is not installed (apt-get install handbrake-cli)");
        return QString();
    }
    // The source goes into folder itself and has two channels, so both mixdowns start from stereo.
    const QString source = QDir(folder).filePath("handbrake-source.mov");
    QString error =
        FfmpegTools::make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f",
                           "lavfi", "-i", "sine=frequency=660:duration=6", "-ac", "2", "-c:v",
                           "mpeg4", "-c:a", "pcm_s16le", source});
    // Its own AAC encoder; the encoder's lead-in is skipped by the edit list it writes.
    const QList<QStringList> audio = {{"-R", "44.1", "--mixdown", "stereo"},
                                      {"-R", "48", "--mixdown", "mono"}};
    // The condition also prevents any run when the ffmpeg source failed; error then carries
    // ffmpeg's message.
    for (int i = 0; i < handBrakeFiles.size() && error.isEmpty(); ++i) {
        const QString made = QDir(folder).filePath(handBrakeFiles[i]);
        error = madeOrWhy(run("HandBrakeCLI", QStringList{"-i", source, "-o", made, "-e", "x264",
                                                          "--encoder-preset", "ultrafast", "-E",
                                                          "av_aac", "-B", "128"} +
                                                  audio[i]),
                          made);
    }
    return error;
}

QString OtherMuxers::makeWithNode(const QString &folder) {
    const QString modules = npmFolder() + "/node_modules";
    // A missing node or either missing npm package skips all four Node files together.
    if (QStandardPaths::findExecutable("node").isEmpty() ||
        !QFile::exists(modules + "/mp4-muxer") || !QFile::exists(modules + "/mux.js")) {
        skip(nodeFiles, "Node with the npm packages mp4-muxer and mux.js in " + modules +
                            " is not installed (tools/install-deps.sh installs them where npm is)");
        return QString();
    }
    const QDir dir(folder);
    // ADTS AAC frames, the input of the three mp4-muxer runs.
    QString error =
        FfmpegTools::make({"-f", "lavfi", "-i", "anoisesrc=a=0.3:d=6:r=44100", "-ac", "2", "-c:a",
                           "aac", "-f", "adts", dir.filePath("frames.aac")});
    // Only once the ADTS file exists: a transport stream with an H.264 keyframe every 25 frames
    // and AAC audio, the input of muxjs.js.
    if (error.isEmpty())
        error = FfmpegTools::make({"-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=160x120:rate=25:duration=6",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "anoisesrc=a=0.3:d=6:r=44100",
                                   "-ac",
                                   "2",
                                   "-c:v",
                                   "libx264",
                                   "-preset",
                                   "ultrafast",
                                   "-g",
                                   "25",
                                   "-c:a",
                                   "aac",
                                   "-f",
                                   "mpegts",
                                   dir.filePath("transport.ts")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // NODE_PATH lets the scripts resolve the npm packages from the modules folder.
    environment.insert("NODE_PATH", modules);
    // The folder holding mp4-muxer.js and muxjs.js.
    const QString scripts = CLIPWREN_MUXER_SCRIPTS;
    // Each run passes node the script, its input and its output, so args[2] is the file madeOrWhy
    // checks; the mp4-muxer runs add a layout word.
    const QList<QStringList> runs = {
        {scripts + "/mp4-muxer.js", dir.filePath("frames.aac"), dir.filePath(nodeFiles[0]),
         "moov-last"},
        {scripts + "/mp4-muxer.js", dir.filePath("frames.aac"), dir.filePath(nodeFiles[1]),
         "moov-first"},
        {scripts + "/mp4-muxer.js", dir.filePath("frames.aac"), dir.filePath(nodeFiles[2]),
         "fragmented"},
        {scripts + "/muxjs.js", dir.filePath("transport.ts"), dir.filePath(nodeFiles[3])}};
    // Runs stop at the first error, which may also be the error of either ffmpeg source.
    for (const QStringList &args : runs)
        if (error.isEmpty())
            error = madeOrWhy(run("node", args, environment), args[2]);
    return error;
}
