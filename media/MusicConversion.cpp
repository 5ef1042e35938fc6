/*
 * Builds the tags from the given items and an "Artist - Title" file name, picks the converter by
 * the detected input kind, and copies that converter's output path, detail and result into this
 * object. readFlvInfo uses the FLV converter only to read audio info.
 */
#include "MusicConversion.h"

#include "ArtistTitle.h"

#include "FlvConverter.h"
#include "Mp4Converter.h"
#include "OutputName.h"

namespace {

// Both converters take the same arguments.
template <typename Converter>
ConversionResult convert(Converter &converter, const std::string &inputPath,
                         const std::optional<MusicCut> &cut, const MusicTags &given,
                         const MusicTags &fromName, std::string &outputPath,
                         ConversionDetail &detail) {
    // Without a cut, start and end are passed as 0 and the flag as false.
    converter.convert(inputPath.c_str(), OutputName::musicFileFor(inputPath).c_str(),
                      cut ? cut->start : 0, cut ? cut->end : 0, cut.has_value(), given, fromName);
    outputPath = converter.outputPath();
    detail = converter.detail();
    return converter.result();
}

} // namespace

ConversionResult MusicConversion::run(const std::string &inputPath,
                                      const std::optional<MusicCut> &cut, const MusicTags &given) {
    const std::optional<ArtistTitle> split = ArtistTitle::fromFileName(inputPath);
    MusicTags fromName;
    if (split)
        fromName = MusicTags::titled(split->title, split->artist);
    // "Artist - Title" names win over the input's own items; a single hyphen only names a
    // file that has none.
    MusicTags named = given;
    // For "Artist - Title.mp4" with no title or artist given, both name parts become the tags. If
    // a title alone is given, the name's parts still reach the converter as fromName.
    if (split && split->spaced && given.title.empty() && given.artist.empty()) {
        named.title = fromName.title;
        named.artist = fromName.artist;
    }
    // The current kind serves as the fallback when content and name do not tell.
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

ConversionResult MusicConversion::readFlvInfo(const std::string &inputPath) {
    // Set first, so kind() reports FLV even when reading fails.
    kind_ = InputKind::Flv;
    FlvConverter reader;
    reader.readInfo(inputPath.c_str());
    flvInfo_ = reader.info();
    result_ = reader.result();
    return result_;
}
