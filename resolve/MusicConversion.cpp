#include "MusicConversion.h"

#include "ConverterMessages.h"
#include "FileNameHelper.h"
#include "FlvConverter.h"
#include "MediaPath.h"
#include "Mp4Converter.h"

namespace {

// Both converters take the same arguments.
template <typename Converter>
ConversionResult convert(Converter &converter, const QString &inputPath,
                         const std::optional<MusicConversion::Cut> &cut,
                         const MusicConversion::Tags &tags, QString &outputPath) {
    converter.convert(MediaPath::converterBytes(inputPath).constData(),
                      MediaPath::converterBytes(MediaPath::musicFileFor(inputPath)).constData(),
                      cut ? cut->start : 0, cut ? cut->end : 0, cut.has_value(),
                      tags.title.toUtf8().constData(), tags.artist.toUtf8().constData());
    outputPath = MediaPath::fromConverterBytes(converter.outputPath());
    return converter.result();
}

} // namespace

ConversionResult MusicConversion::run(const QString &inputPath, const std::optional<Cut> &cut,
                                      const std::optional<Tags> &tags) {
    Tags named;
    if (tags)
        named = *tags;
    else
        FileNameHelper().splitArtistTitle(inputPath, named.artist, named.title);
    kind_ = detectInputKind(inputPath, kind_);
    if (kind_ == InputKind::Flv) {
        FlvConverter converter;
        result_ = convert(converter, inputPath, cut, named, outputPath_);
    } else {
        Mp4Converter converter;
        result_ = convert(converter, inputPath, cut, named, outputPath_);
    }
    return result_;
}

QString MusicConversion::message() const {
    return ConverterMessages::result(result_, kind_);
}
