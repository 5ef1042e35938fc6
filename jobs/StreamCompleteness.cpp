#include "StreamCompleteness.h"

#include "FlvParser.h"
#include "InputFile.h"
#include "MediaPath.h"
#include "Mp4Reach.h"

#include <QFile>

bool StreamCompleteness::isWhole(const QString &path, const Expected &expected) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < expected.bytes)
        return false;
    const QByteArray head = file.peek(8);
    InputFile input;
    if (head.size() < 8 ||
        input.open(MediaPath::converterPath(path).c_str()) != InputFile::Opening::Done)
        return false;
    if (head.startsWith("FLV"))
        return FlvParser::isWhole(input);
    const Mp4Reach reach = Mp4Reach::of(input);
    // The extractor's duration counts for the audio the fragments hold.
    return reach.isWhole(input.size()) &&
           (expected.seconds < 0 || reach.audioSeconds < 0 ||
            reach.audioSeconds + Mp4Reach::slackSeconds >= expected.seconds);
}
