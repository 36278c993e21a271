// velmora-mja: makes MJA movies from pictures and describes them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mja_commands.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  velmora-mja create OUT.mja FRAMES... --fps N [--alpha] [--quality Q]\n"
    "      write the PNG or JPEG pictures FRAMES, in order, as an MJA movie of N\n"
    "      pictures per second. All pictures must have the same size. With\n"
    "      --alpha each picture carries its alpha channel as a second, grey\n"
    "      JPEG (opaque for pictures without one). Pictures are encoded at JPEG\n"
    "      quality Q (1-100, default 90); colour JPEG pictures go in unchanged.\n"
    "  velmora-mja info FILE\n"
    "      print the frame rate, picture count, size and duration of an MJA.\n";

// Returns 2 for a wrong command line, where Create and Info return 1 for a failure of their own.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "velmora-mja: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// A whole positive number up to limit; 0 when malformed.
unsigned ParseNumber(const std::string& text, unsigned limit) {
    // Nine digits reach at most 999999999, which fits 32 bits, so the sum below cannot wrap
    // around.
    if (text.empty() || text.size() > 9) return 0;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + unsigned(c - '0');
    }
    // Too large a number is treated like a malformed one: with limit 100, "100" gives 100 and
    // "101" gives 0. The callers can therefore refuse 0 alone.
    return value <= limit ? value : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Searched before the command is looked at, so --help is honoured anywhere on the line.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    if (args.empty()) return Usage("no command given");
    const std::string command = args[0];
    if (command == "create") {
        velmora::mja::SCreateOptions options;
        std::vector<std::string> positional;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--fps") {
                // The index moves to the value first and is then checked, so an option at the very
                // end is reported instead of read past.
                if (++i >= args.size()) return Usage("--fps needs a number");
                options.framesPerSecond = ParseNumber(args[i], 1000);
                if (options.framesPerSecond == 0) return Usage("--fps needs a number from 1 to 1000");
            } else if (args[i] == "--quality") {
                if (++i >= args.size()) return Usage("--quality needs a number");
                options.quality = int(ParseNumber(args[i], 100));
                if (options.quality == 0) return Usage("--quality needs a number from 1 to 100");
            } else if (args[i] == "--alpha") {
                options.alpha = true;
            } else if (args[i].size() > 1 && args[i][0] == '-') {
                // The joined text is a temporary that lives until Usage has returned, which is
                // long enough for c_str().
                return Usage(("unknown option " + args[i]).c_str());
            } else {
                positional.push_back(args[i]);
            }
        }
        // framesPerSecond starts as 0 in SCreateOptions and a parsed value is at least 1, so 0
        // here means that --fps was not given.
        if (options.framesPerSecond == 0) return Usage("create needs --fps");
        if (positional.size() < 2) return Usage("create needs OUT and at least one picture");
        const std::string out = positional.front();
        // Once OUT is removed, the rest are the pictures in the order given, which is their order
        // in the movie.
        positional.erase(positional.begin());
        return velmora::mja::Create(out, positional, options);
    }
    if (command == "info") {
        // The count includes the command word itself.
        if (args.size() != 2) return Usage("info needs FILE");
        return velmora::mja::Info(args[1]);
    }
    return Usage(("unknown command " + command).c_str());
}
