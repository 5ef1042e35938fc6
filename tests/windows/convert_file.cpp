// Converts one file with the media library as the Windows build has it, so that its file
// layer (wide-character paths, new-only output files, reads ahead) runs under wine.
//
//   convert_file mp4|flv INPUT OUTPUT [CUT_START CUT_END]
//
// Prints the result code and the file written; exits 0 when the conversion succeeded.
#include "FlvConverter.h"
#include "Mp4Converter.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string utf8(const wchar_t *text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string result(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], length, nullptr, nullptr);
    result.resize(size_t(length) - 1);
    return result;
}

template <class Converter>
int run(const std::string &input, const std::string &output, uint32_t start, uint32_t end,
        bool cut) {
    Converter converter;
    converter.convert(input.c_str(), output.c_str(), start, end, cut,
                      MusicTags::titled("Title", "Artist"));
    // The path goes out as UTF-8 bytes whatever the console's code page, for the script.
    std::printf("%u\t", unsigned(converter.result()));
    std::fwrite(converter.outputPath().data(), 1, converter.outputPath().size(), stdout);
    std::printf("\n");
    return converter.result() == ConversionResult::Written ? 0 : 1;
}
} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: convert_file mp4|flv INPUT OUTPUT [CUT_START CUT_END]\n");
        return 2;
    }
    const std::string kind = utf8(argv[1]);
    const std::string input = utf8(argv[2]);
    const std::string output = utf8(argv[3]);
    const bool cut = argc == 6;
    const uint32_t start = cut ? uint32_t(std::wcstoul(argv[4], nullptr, 10)) : 0;
    const uint32_t end = cut ? uint32_t(std::wcstoul(argv[5], nullptr, 10)) : 0;
    if (kind == "mp4")
        return run<Mp4Converter>(input, output, start, end, cut);
    if (kind == "flv")
        return run<FlvConverter>(input, output, start, end, cut);
    std::fprintf(stderr, "convert_file: the kind is mp4 or flv\n");
    return 2;
}
