/*
 * Runs one music conversion. It splits the input's file name into an artist and a title, decides
 * which tags the converter gets, picks the FLV or MP4 converter, and copies the converter's output
 * path, detail and result into the object. message() later turns those into text.
 */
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
                         const std::optional<MusicConversion::Cut> &cut, const MusicTags &given,
                         const MusicTags &fromName, QString &outputPath, ConversionDetail &detail) {
    // With no cut, start and end are passed as 0, and the flag tells the converter to ignore them.
    // The converter is given the musicFileFor name, and the path it reports is read back
    // afterwards.
    converter.convert(MediaPath::converterBytes(inputPath).constData(),
                      MediaPath::converterBytes(MediaPath::musicFileFor(inputPath)).constData(),
                      cut ? cut->start : 0, cut ? cut->end : 0, cut.has_value(), given, fromName);
    outputPath = MediaPath::fromConverterBytes(converter.outputPath());
    detail = converter.detail();
    return converter.result();
}

} // namespace

ConversionResult MusicConversion::run(const QString &inputPath, const std::optional<Cut> &cut,
                                      const MusicTags &given) {
    QString artist;
    QString title;
    const FileNameHelper::NameSplit split =
        FileNameHelper().splitArtistTitle(inputPath, artist, title);
    MusicTags fromName;
    fromName.title = title.toUtf8().toStdString();
    fromName.artist = artist.toUtf8().toStdString();
    // "Artist - Title" names win over the input's own items; a single hyphen only names a
    // file that has none.
    MusicTags named = given;
    // The tags are replaced only when the split is "Spaced" and neither a title nor an artist was
    // given. In every case fromName is also passed to the converter on its own.
    if (split == FileNameHelper::NameSplit::Spaced && given.title.empty() && given.artist.empty()) {
        named.title = fromName.title;
        named.artist = fromName.artist;
    }
    // kind_ enters as the fallback: the constructor's choice, or the kind found on the previous
    // run. message() reports by whatever is detected here.
    kind_ = detectInputKind(inputPath, kind_);
    if (kind_ == InputKind::Flv) {
        FlvConverter converter;
        result_ = convert(converter, inputPath, cut, named, fromName, outputPath_, detail_);
    } else {
        Mp4Converter converter;
        result_ = convert(converter, inputPath, cut, named, fromName, outputPath_, detail_);
    }
    return result_;
}

QString MusicConversion::message() const {
    return ConverterMessages::result(result_, kind_, detail_);
}
