// velmora-font: pre-renders outline fonts into .rft files and lists the
// installed fonts the engine offers to scripts.
#include <cstdio>
#include <string>
#include <vector>

#include "font_commands.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  velmora-font rft OUT.rft FONTFILE --size N [--charset sjis|utf-8] [--color]\n"
    "                  [--format rft0|rft1|rft2|rft3]\n"
    "      pre-render every character FONTFILE has at N pixels (1-255) into OUT.rft\n"
    "      (default rft3). A game shows it for the face NAME at size N when the\n"
    "      file is named NAME_N.rft. --charset utf-8 (rft3 only) keys the glyphs\n"
    "      by Unicode instead of Shift_JIS; --color stores 32-bit glyphs with\n"
    "      alpha (rft2 always does).\n"
    "  velmora-font list [--monospace]\n"
    "      print the installed font families scripts get from get_font.\n";

// Exit status 2 marks a wrong command line; MakeRft and ListFonts return 1 when the work itself
// fails.
int Usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "velmora-font: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// A decimal size of 1 ... 255; 0 when it is not one.
int ParseSize(const std::string& text) {
    // At most three digits, so value cannot exceed 999 before the final check. "256" and "0" both
    // give 0 and are refused by the caller, while "012" is accepted as 12.
    if (text.empty() || text.size() > 3) return 0;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= 255 ? value : 0;
}

int Rft(const std::vector<std::string>& args) {
    velmora::font::CRftOptions options;
    std::vector<std::string> positional;
    std::string charset = "sjis";
    // Starts at 1 because args[0] is the command word.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--size" || a == "--charset" || a == "--format") {
            // Checked before the index moves on, for the three options that take a value. The
            // value is taken as it is, even if it begins with a dash.
            if (i + 1 >= args.size()) return Usage(a + " needs a value");
            const std::string& value = args[++i];
            if (a == "--size") {
                options.size = ParseSize(value);
                if (options.size == 0) return Usage("--size must be a number of pixels from 1 to 255");
            } else if (a == "--charset") {
                if (value != "sjis" && value != "utf-8") return Usage("--charset must be sjis or utf-8");
                charset = value;
            } else {
                // The length is tested first, so value[3] exists when it is read: "rft2" passes,
                // "rft" and "rft10" do not.
                if (value.size() != 4 || value.compare(0, 3, "rft") != 0 || value[3] < '0' || value[3] > '3')
                    return Usage("--format must be rft0, rft1, rft2 or rft3");
                // Kept as the character '0' to '3', not as a number, because it becomes the fourth
                // byte of the file.
                options.format = value[3];
            }
        } else if (a == "--color") {
            options.color = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return Usage("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    // Rules that involve more than one option are checked after the loop, so the order of the
    // options does not matter.
    if (positional.size() != 2) return Usage("rft needs OUT.rft and FONTFILE");
    if (options.size == 0) return Usage("rft needs --size");
    options.out = positional[0];
    options.fontFile = positional[1];
    options.utf8 = charset == "utf-8";
    if (options.utf8 && options.format != '3') return Usage("--charset utf-8 needs the format rft3");
    if (options.color && (options.format == '0' || options.format == '1'))
        return Usage(std::string("rft") + options.format + " has no colour glyphs; use rft2 or rft3");
    // Has to come after the check above and before MakeRft, which looks only at options.color when
    // it draws the glyphs.
    if (options.format == '2') options.color = true;
    return velmora::font::MakeRft(options);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Help is looked for in all arguments before anything else is checked, so it also works after
    // an incomplete command.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (args.empty()) return Usage("no command given");
    if (args[0] == "rft") return Rft(args);
    if (args[0] == "list") {
        if (args.size() > 2 || (args.size() == 2 && args[1] != "--monospace"))
            return Usage("list takes only --monospace");
        // The check above lets only --monospace through as a second word, so the count alone tells
        // whether it was given.
        return velmora::font::ListFonts(args.size() == 2);
    }
    return Usage("unknown command " + args[0]);
}
