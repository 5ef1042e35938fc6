/*
 * Turns the program's arguments into a mode, a list of files, an optional cut and an optional
 * output name. parse() walks the arguments once, left to right, and stores what it finds. It then
 * checks that the mode, files, cut and -o fit together. Every refusal goes through fail(), which
 * keeps the message for error() and returns false. usage() and help() return fixed text; main
 * prints usage after an error and help for --help.
 */
#include "CommandLine.h"

bool CommandLine::parse(const std::vector<std::string> &arguments) {
    // Once "--" has been seen, every later argument is a file, even "--help" or "-x".
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // An empty argument and a lone "-" count as files, not options, so "convert - a.mp4" gives
        // two files.
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            files_.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Help and Version return at once. Later arguments are never looked at and the checks
            // after the loop are skipped. Arguments before them are still checked, so "--bogus
            // --help" fails while "--help --bogus" succeeds.
            mode_ = Mode::Help;
            return true;
        } else if (argument == "--version") {
            mode_ = Mode::Version;
            return true;
        } else if (argument == "--info") {
            // Info and Merge do not stop the loop, so the last of them wins: "--info --merge a b"
            // ends in Merge mode.
            mode_ = Mode::Info;
        } else if (argument == "--merge") {
            mode_ = Mode::Merge;
        } else if (argument == "-o" || argument == "--output") {
            // Empty values are refused below, so a non-empty output_ reliably means -o was already
            // given.
            if (!output_.empty())
                return fail(argument + " given twice");
            // The next argument is taken as the value even if it starts with '-', so "-o --cut"
            // names the output "--cut".
            if (++i == arguments.size() || arguments[i].empty())
                return fail(argument + " needs OUT");
            output_ = arguments[i];
        } else if (argument == "--cut" || argument.rfind("--cut=", 0) == 0) {
            if (hasCut_)
                return fail("--cut given twice");
            std::string value;
            if (argument == "--cut") {
                // The separate form takes the next argument as it stands. An empty or malformed
                // value is refused by CutRange::parse.
                if (++i == arguments.size())
                    return fail("--cut needs START-STOP");
                value = arguments[i];
            } else {
                value = argument.substr(6);
            }
            // CutRange::parse writes its own message into error_, so this returns false directly
            // instead of going through fail().
            if (!cut_.parse(value, error_))
                return false;
            hasCut_ = true;
        } else {
            return fail("unknown option " + argument);
        }
    }

    // These checks run after the loop, so the order of options does not matter: "a b --merge" is
    // the same as "--merge a b".
    if (!output_.empty() && mode_ != Mode::Merge)
        return fail("-o is for --merge only");
    if (mode_ == Mode::Merge) {
        if (hasCut_)
            return fail("--merge takes no --cut");
        // main reads files()[0] as VIDEO and files()[1] as AUDIO, so anything other than exactly
        // two is refused here.
        if (files_.size() != 2)
            return fail("--merge takes exactly one VIDEO and one AUDIO");
    } else if (mode_ == Mode::Info) {
        if (hasCut_)
            return fail("--info takes no --cut");
        if (files_.size() != 1)
            return fail("--info takes exactly one FILE");
    } else if (files_.empty()) {
        return fail("no FILE given");
    }
    return true;
}

// Returns false so that callers can write "return fail(...)".
bool CommandLine::fail(const std::string &error) {
    error_ = error;
    return false;
}

// main prints this on stderr after every usage error.
const char *CommandLine::usage() {
    // Further forms after "or:", where manual page writers look for them.
    return "Usage: clipwren-convert [--cut START-STOP] FILE...\n"
           "  or:  clipwren-convert --info FILE.flv\n"
           "  or:  clipwren-convert --merge VIDEO AUDIO [-o OUT]\n"
           "  or:  clipwren-convert --help | --version\n";
}

// The full help starts with the usage text, so the two never disagree about the forms.
std::string CommandLine::help() {
    return std::string(usage()) +
           ("\n"
            "Copies the AAC audio of MP4 and FLV files into music files (.m4a).\n"
            "Whether a FILE is MP4 or FLV is told by its content.\n"
            "\n"
            "Each music file is written next to its FILE, named after it with the\n"
            "extension m4a; an existing file is never replaced: song(1).m4a,\n"
            "song(2).m4a, ... are taken instead. A FILE named \"Artist - Title.ext\"\n"
            "gives the artist and title tags; other names keep the FILE's own.\n"
            "\n"
            "  --cut START-STOP  keep only the audio from START to STOP. Each time is\n"
            "                    MIN:SEC or MIN:SEC.MSEC, where MSEC is written with\n"
            "                    three digits (milliseconds): 1:30.500-2:00 keeps 1 min\n"
            "                    30.5 s to 2 min. Precision is 1/100 s. Times are\n"
            "                    read as a player shows them. A STOP not after\n"
            "                    START, or a cut without audio, converts nothing.\n"
            "  --info FILE.flv   print the audio format of an FLV file.\n"
            "  --merge VIDEO AUDIO\n"
            "                    merge the video of the MP4 file VIDEO and the AAC audio\n"
            "                    of the MP4 file AUDIO into one MP4 file without\n"
            "                    re-encoding: every packet is copied as it is, both\n"
            "                    start together as in their files, and the index comes\n"
            "                    first, so the file plays while it is being copied.\n"
            "                    Plain and fragmented (DASH) MP4 files are read. The\n"
            "                    video must be H.264, H.265, AV1 or VP9; anything that\n"
            "                    cannot be merged without re-encoding is refused. The\n"
            "                    merged file is VIDEO's name with the extension mp4,\n"
            "                    or OUT; an existing file is never replaced: clip(1).mp4,\n"
            "                    clip(2).mp4, ... are taken instead.\n"
            "  -o, --output OUT  the merged file's name, with --merge.\n"
            "  --help            print this text.\n"
            "  --version         print the program's version.\n"
            "\n"
            "Prints one line per FILE: the music file written (or the FILE itself\n"
            "when nothing was written), a tab, and the converter's message; with\n"
            "--merge one line: the merged file written (or VIDEO), a tab, and the\n"
            "merge's message. In names, a backslash is printed as \\\\ and control\n"
            "characters as \\n, \\t, \\r or \\xHH, so that each stays on its line.\n"
            "Exit status: 0 every FILE converted (or merged), 1 some FILE failed,\n"
            "2 usage error.\n");
}
