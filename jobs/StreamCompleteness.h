#ifndef CLIPWREN_STREAMCOMPLETENESS_H
#define CLIPWREN_STREAMCOMPLETENESS_H

#include <QString>
#include <QtGlobal>

// Whether a saved video is whole, for a body whose end the server did not announce (a cut
// connection then looks like the end): by its own structure (an MP4 as Mp4Reach reads it;
// an FLV whose tags run to the end of the file, the last one complete) and by what the
// extractor said of it. Anything else is not whole.
class StreamCompleteness {
public:
    // What the extractor said of the stream; -1 where it said nothing.
    struct Expected {
        qint64 bytes = -1;
        double seconds = -1;
    };

    static bool isWhole(const QString &path, const Expected &expected);
};

#endif
