#include "app/command_line.h"

#include <algorithm>
#include <iterator>

namespace velmora {

namespace {

// "/x" counts as a switch only while it holds no further "/", so absolute
// paths given as values or positional words stay words.
bool IsOption(const std::string& word) {
    if (word.size() < 2) return false;
    if (word[0] == '-') return true;
    return word[0] == '/' && word.find('/', 1) == std::string::npos;
}

// Options whose value is the next word even when it looks like an option
// ("-game /name" names a folder at the root).
bool TakesValue(const std::string& key) {
    static const char* const kKeys[] = {"game",      "savedir", "dumpvars",  "screenshot", "input",
                                        "audiodump", "frames",  "debugmode", "debuglevel"};
    return std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys);
}

}  // namespace

CommandLineTable ParseCommandLine(const std::vector<std::string>& words) {
    CommandLineTable table;
    int positional = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.empty()) continue;
        if (IsOption(word)) {
            std::string key = word.substr(1);
            if (i + 1 < words.size() && (TakesValue(key) || !IsOption(words[i + 1]))) {
                table[key] = words[++i];
            } else {
                table[key] = "";
            }
        } else {
            table[std::to_string(positional++)] = word;
        }
    }
    return table;
}

}  // namespace velmora
