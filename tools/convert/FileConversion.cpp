/*
 * Converts one input file with the converter that suits its content, then keeps what the caller
 * needs to report. A file detected as FLV goes to FlvConverter and anything else to Mp4Converter.
 * Both get file-system paths from MediaPath and artist and title from the file name. The
 * constructor does all the work; the getters only read the stored outcome.
 */
#include "FileConversion.h"

#include "ConverterMessages.h"
#include "CutRange.h"
#include "FileNameHelper.h"
#include "FlvConverter.h"
#include "InputKind.h"
#include "MediaPath.h"
#include "Mp4Converter.h"

namespace {

// Both converters share this interface without a common base.
template <typename Converter>
void run(Converter &converter, const QString &inputPath, const CutRange *cut) {
    // Artist and title come from the "Artist - Title" form of the name. Without a cut, zeros are
    // passed together with a false flag.
    QString artist;
    QString title;
    FileNameHelper().splitArtistTitle(inputPath, artist, title);
    converter.convert(MediaPath::converterBytes(inputPath).constData(),
                      MediaPath::converterBytes(MediaPath::musicFileFor(inputPath)).constData(),
                      cut ? cut->start() : 0, cut ? cut->stop() : 0, cut != nullptr,
                      title.toUtf8().constData(), artist.toUtf8().constData());
}

} // namespace

FileConversion::FileConversion(const QString &inputPath, const CutRange *cut) {
    uint32_t result = 0;
    std::string written;
    // Only FLV is told apart; every other kind, unknown ones too, goes to the MP4 converter.
    if (detectInputKind(inputPath) == InputKind::Flv) {
        FlvConverter converter;
        run(converter, inputPath, cut);
        result = converter.result();
        written = converter.outputPath();
        message_ = ConverterMessages::flvResult(result);
    } else {
        Mp4Converter converter;
        run(converter, inputPath, cut);
        result = converter.result();
        written = converter.outputPath();
        message_ = ConverterMessages::mp4Result(result);
    }
    // Only result 1 counts as success; every other result only chooses the message.
    succeeded_ = result == 1;
    // On failure the input's own bytes are reported, even if the converter named an output path.
    reportedPath_ =
        succeeded_ ? QByteArray::fromStdString(written) : MediaPath::converterBytes(inputPath);
}
