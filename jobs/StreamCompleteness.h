#ifndef CLIPWREN_STREAMCOMPLETENESS_H
#define CLIPWREN_STREAMCOMPLETENESS_H

#include <QString>

// Whether a saved video is whole by its own structure, for a body whose end the server did
// not announce (a cut connection then looks like the end): an MP4's top-level boxes fill the
// file exactly and one is a "moov"; an FLV's tags run to the end of the file, the last one
// complete. Anything else is not whole.
class StreamCompleteness {
public:
    static bool isWhole(const QString &path);
};

#endif
