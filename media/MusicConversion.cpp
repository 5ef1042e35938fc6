#include "MusicConversion.h"

#include "FlvConverter.h"
#include "Mp4Converter.h"
#include "OutputName.h"

namespace {

// Both converters take the same arguments.
template <typename Converter>
ConversionResult convert(Converter &converter, const std::string &inputPath,
                         const std::optional<MusicCut> &cut, const ArtistTitle &tags,
                         std::string &outputPath) {
    converter.convert(inputPath.c_str(), OutputName::musicFileFor(inputPath).c_str(),
                      cut ? cut->start : 0, cut ? cut->end : 0, cut.has_value(), tags.title.c_str(),
                      tags.artist.c_str());
    outputPath = converter.outputPath();
    return converter.result();
}

} // namespace

ConversionResult MusicConversion::run(const std::string &inputPath,
                                      const std::optional<MusicCut> &cut,
                                      const std::optional<ArtistTitle> &given) {
    const ArtistTitle tags =
        given ? *given : ArtistTitle::fromFileName(inputPath).value_or(ArtistTitle());
    kind_ = detectInputKind(inputPath, kind_);
    if (kind_ == InputKind::Flv) {
        FlvConverter converter;
        result_ = convert(converter, inputPath, cut, tags, outputPath_);
    } else {
        Mp4Converter converter;
        result_ = convert(converter, inputPath, cut, tags, outputPath_);
    }
    return result_;
}

ConversionResult MusicConversion::readFlvInfo(const std::string &inputPath) {
    kind_ = InputKind::Flv;
    FlvConverter reader;
    reader.readInfo(inputPath.c_str());
    flvInfo_ = reader.info();
    result_ = reader.result();
    return result_;
}
