// pagebench [FOLDER]: times InfoPageParser::read on information pages built to be as costly
// as possible, at 0.3 MB and at 3 MB, and on a real-sized one, each the best of five runs. A
// 3 MB page must parse in milliseconds, ten times the text in about ten times the time; a
// parser that shifts the rest of the text at each escape takes minutes.

#include "InfoPageParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <functional>

namespace {

QByteArray repeated(const QByteArray &piece, qsizetype bytes) {
    QByteArray out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

QByteArray streamMap(int entries) {
    QByteArray map;
    for (int i = 0; i < entries; ++i) {
        if (i)
            map += "%2C";
        map += "url%3Dhttp%253A%252F%252Fmedia.example%252Fv%253Fitag%253D" +
               QByteArray::number(i % 2 ? 22 : 37) + "%26sig%3DABC";
    }
    return map;
}

struct Page {
    const char *name;
    QByteArray bytes;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QString folder = app.arguments().value(1, QDir::tempPath());

    QList<Page> pages = {{"real-sized page (15 KB)",
                          "status=ok&title=Band+-+Song+%28Official+Video%29&url_encoded_fmt_"
                          "stream_map=" +
                              streamMap(200)}};
    for (const qsizetype pageBytes : {qsizetype(300 * 1000), qsizetype(3000 * 1000)}) {
        pages += {
            {"title of escapes", "status=ok&title=" + repeated("%2525", pageBytes) + "&x=1"},
            {"title of UTF-8 escapes", "status=ok&title=" + repeated("%D0%93%E6%AD", pageBytes)},
            {"title of brackets and spans",
             "status=ok&title=a" + repeated("%28b%29%5Bc%5D%26d%3B", pageBytes)},
            {"title of ampersands without a semicolon",
             "status=ok&title=a" + repeated("%26", pageBytes)},
            {"stream map of empty entries",
             "status=ok&title=x&url_encoded_fmt_stream_map=" + repeated("%2C", pageBytes)},
            {"stream map of streams",
             "status=ok&title=x&url_encoded_fmt_stream_map=" + streamMap(int(pageBytes / 75))},
            {"no markers, escapes everywhere", repeated("url=%25%26itag=22,", pageBytes)},
        };
    }

    const InfoPageParser parser;
    const QString path = QDir(folder).filePath("pagebench-data.txt");
    out << "page, bytes, best of 5 (ms)\n";
    for (const Page &page : pages) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(page.bytes) != page.bytes.size()) {
            out << "cannot write " << path << "\n";
            return 1;
        }
        file.close();
        qint64 best = -1;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const InfoPage info = parser.read(path);
            const qint64 ms = timer.elapsed();
            if (info.outcome != InfoPage::Outcome::Read)
                return 1;
            best = best < 0 ? ms : qMin(best, ms);
        }
        out << page.name << ", " << page.bytes.size() << ", " << best << "\n";
        out.flush();
    }
    QFile::remove(path);
    return 0;
}
