// velmora-check: finds mistakes in a game's scripts without running it.
#include <cstdio>
#include <string>
#include <vector>

#include "game_check.h"
#include "usage.h"

namespace {

const char kUsage[] =
    "usage: velmora-check [--json] GAME\n"
    "  GAME is a game folder or archive. Prints each problem as file:line:\n"
    "  error|warning: message (or one JSON array with --json); exits 1 when\n"
    "  there are errors.\n";

int Usage(const char* problem) { return velmora::tools::Usage("velmora-check", kUsage, problem); }

}  // namespace

// Exits 0 for help or when no finding is an error, 1 when at least one is, and 2 for bad arguments
// or a game that cannot be opened, so a calling script can tell these apart.
int main(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // A lone "-" is not taken as an option but counts as the GAME argument.
        if (arg == "--json")
            json = true;
        else if (arg.size() > 1 && arg[0] == '-')
            return Usage(("unknown option " + arg).c_str());
        else
            positional.push_back(arg);
    }
    if (positional.size() != 1) return Usage("give one game folder or archive");
    std::vector<velmora::check::SFinding> findings;
    std::string error;
    if (!velmora::check::CheckGame(positional[0], findings, error)) {
        std::fprintf(stderr, "velmora-check: %s\n", error.c_str());
        return 2;
    }
    // Only the findings go to standard output; failures go to standard error, so the JSON can be
    // piped on.
    const std::string out = json ? velmora::check::FormatJson(findings) : velmora::check::FormatText(findings);
    std::fputs(out.c_str(), stdout);
    // Warnings alone leave the status at 0.
    for (const auto& f : findings)
        if (f.error) return 1;
    return 0;
}
