// velmora-pack: builds, lists, extracts and appends pack archives.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pack_commands.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  velmora-pack create OUT DIR [--format pf0|pf1|pf2|pf3] [--split SIZE]\n"
    "      pack every file below DIR into OUT (default pf2). With --split, entries\n"
    "      are spread over OUT, OUT.000, OUT.001, ... each holding at most SIZE\n"
    "      bytes of file data (SIZE may end in K, M or G).\n"
    "  velmora-pack list ARCHIVE\n"
    "      print each entry's size and name (part files included).\n"
    "  velmora-pack extract ARCHIVE DIR\n"
    "      write every entry below DIR; names that would leave DIR are refused.\n"
    "  velmora-pack append EXECUTABLE ARCHIVE\n"
    "      append ARCHIVE (with its parts) to EXECUTABLE so the game runs from\n"
    "      the executable alone.\n";

// Exit status 2 is kept for wrong command lines. The pointer may be null, in which case only the
// usage text appears.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "velmora-pack: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// "1000", "64K", "700M", "2G"; 0 on a malformed or zero size.
uint64_t ParseSize(const std::string& text) {
    if (text.empty()) return 0;
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Tested before each digit is added: up to this bound value * 10 + 9 still fits into 64
        // bits, so the next line cannot wrap around.
        if (value > (UINT64_MAX - 9) / 10) return 0;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // Without a leading digit there is no number, so "K" alone is malformed.
    if (i == 0) return 0;
    // Everything after the digits has to be exactly one known suffix. "64K" becomes 64 << 10 =
    // 65536, while "64KB" and "1.5G" are refused.
    std::string suffix = text.substr(i);
    int shift = 0;
    if (suffix == "K" || suffix == "k")
        shift = 10;
    else if (suffix == "M" || suffix == "m")
        shift = 20;
    else if (suffix == "G" || suffix == "g")
        shift = 30;
    else if (!suffix.empty())
        return 0;
    // Refuses a number whose high bits the shift would push out. For G the largest value accepted
    // is 17179869183.
    if (shift && value > (UINT64_MAX >> shift)) return 0;
    return value << shift;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help wins over everything else on the line, even over arguments that would otherwise be
    // refused.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (args.empty()) return Usage("no command given");
    const std::string command = args[0];

    if (command == "create") {
        std::vector<std::string> positional;
        velmora::EPackFormat format = velmora::EPackFormat::Pf2;
        // 0 means that no splitting was asked for. ParseSize also uses 0 for a malformed size, so
        // that case is refused below and is not taken for "no split".
        uint64_t split = 0;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--format") {
                // Moves to the value before checking that there is one; the loop header then steps
                // past it.
                if (++i >= args.size()) return Usage("--format needs a value");
                const std::string& f = args[i];
                if (f.size() != 3 || f.compare(0, 2, "pf") != 0 || f[2] < '0' || f[2] > '3')
                    return Usage("--format must be pf0, pf1, pf2 or pf3");
                // Turns the digit into the enumerator of the same number, so the values of
                // EPackFormat must stay equal to the digits in the names.
                format = static_cast<velmora::EPackFormat>(f[2] - '0');
            } else if (args[i] == "--split") {
                if (++i >= args.size()) return Usage("--split needs a size");
                split = ParseSize(args[i]);
                if (split == 0) return Usage("--split needs a positive size such as 700M");
            } else if (args[i].size() > 1 && args[i][0] == '-') {
                return Usage(("unknown option " + args[i]).c_str());
            } else {
                positional.push_back(args[i]);
            }
        }
        // Checked after the loop, so options may stand before, between or after the two paths.
        if (positional.size() != 2) return Usage("create needs OUT and DIR");
        return velmora::pack::Create(positional[0], positional[1], format, split);
    }
    if (command == "list") {
        // This command and the two below take no options, so the count, which includes the command
        // word, is the whole check.
        if (args.size() != 2) return Usage("list needs ARCHIVE");
        return velmora::pack::List(args[1]);
    }
    if (command == "extract") {
        if (args.size() != 3) return Usage("extract needs ARCHIVE and DIR");
        return velmora::pack::Extract(args[1], args[2]);
    }
    if (command == "append") {
        if (args.size() != 3) return Usage("append needs EXECUTABLE and ARCHIVE");
        // The command's own result becomes the exit status, as with the other commands.
        return velmora::pack::Append(args[1], args[2]);
    }
    return Usage(("unknown command " + command).c_str());
}
