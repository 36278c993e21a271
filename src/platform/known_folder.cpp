/*
 * Turns a numeric folder identifier into a directory path, using the environment and, for
 * documents and desktop, the user's user-dirs.dirs file. Nothing is cached or created: each call
 * reads its sources again.
 */
#include "platform/known_folder.h"

#include <cstdlib>
#include <fstream>

namespace velmora::platform {

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string ConfigHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty variable counts as unset, as the XDG rules ask.
    if (config && *config) return config;
    return Home() + "/.config";
}

// Reads NAME="value" from user-dirs.dirs, expanding a leading $HOME.
std::string UserDir(const std::string& key, const std::string& fallback) {
    std::ifstream in(ConfigHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        // The key must start the line and be followed by "=", so commented lines and longer keys
        // are passed over.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With HOME=/home/u, "$HOME/Docs" becomes "/home/u/Docs"; the 5 is the length of "$HOME".
        if (value.rfind("$HOME", 0) == 0) value = Home() + value.substr(5);
        if (!value.empty()) return value;
    }
    // Reached when the file cannot be read, the key is absent or its value is empty.
    return Home() + "/" + fallback;
}

}  // namespace

std::string KnownFolderPath(int csidl) {
    switch (csidl) {
    case 0x1A:
    case 0x1C:
    case 0x23: {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (data && *data) return data;
        return Home() + "/.local/share";
    }
    case 0x05: return UserDir("XDG_DOCUMENTS_DIR", "Documents");
    case 0x00:
    case 0x10: return UserDir("XDG_DESKTOP_DIR", "Desktop");
    default: return {};
    }
}

}  // namespace velmora::platform
