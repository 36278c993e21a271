// velmora-debugger: receives a running game's log through the debugger link,
// and asks its debug server for variables, the call trace, the variable dump
// or to run Lua.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "debug_client.h"
#include "file/ini.h"
#include "log_receiver.h"
#include "net/debug_system.h"
#include "platform/terminal.h"

namespace {

using velmora::CLogReceiver;

// Goes to stdout for --help, where it is the requested output, and to stderr from Usage, so that
// redirected output stays free of it.
const char kUsage[] =
    "usage:\n"
    "  velmora-debugger [--size BYTES] [--name NAME]\n"
    "      create the debugger link and print the log of the game that opens it\n"
    "      (DEBUG_MODE=2) until the game ends or Ctrl+C. BYTES is the size of the\n"
    "      shared block (default 65536); NAME defaults to Velmora_Debug.\n"
    "  velmora-debugger var NAME | trace | dump | lua FUNCTION FILE\n"
    "                   [--port PORT] [--game DIR] [--address ADDRESS]\n"
    "      ask the game's debug server (DEBUG_SERVER of DIR/system.ini unless\n"
    "      --port is given) for a variable, the call trace or all variables, or\n"
    "      run the Lua chunk in FILE and then the function FUNCTION.\n";

constexpr uint32_t kDefaultSize = 65536;
// How long one wait for the engine lasts before Ctrl+C is looked at, in ms.
constexpr int kWaitStep = 100;

// Set by the signal handler and polled by the loop in RunLink. It is atomic because a handler may
// interrupt the program at any point, and it is the only thing the handler touches.
std::atomic<bool> g_stop{false};

extern "C" void OnStopSignal(int /*signal*/) { g_stop = true; }

// Returns 2, so that a script can tell a wrong command line from a request that failed, which
// gives 1. A null problem prints the usage text alone.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "velmora-debugger: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// Returns true on failure, like the loaders used here. Only plain decimal digits pass, so signs,
// spaces and hex are refused. Value may already be changed when the result is true, so callers
// must not use it then.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
    // Ten digits are enough for the largest limit passed in, 1 << 30 = 1073741824.
    if (text.empty() || text.size() > 10) return true;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return true;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value > max;
}

// Lines of the log; on a terminal the "file(line):" in front of a line is
// coloured so that where a line comes from stands out.
void PrintMessage(std::string_view message, bool colour) {
    // Without colour the message goes out byte for byte. The flush shows it at once even when
    // stdout is a pipe or a file, which would otherwise be buffered.
    if (!colour) {
        std::fwrite(message.data(), 1, message.size(), stdout);
        std::fflush(stdout);
        return;
    }
    size_t start = 0;
    while (start < message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string_view::npos) end = message.size();
        std::string_view line = message.substr(start, end - start);
        // In "main.lua(12): hello" the bracket opens at 8 and "): " starts at 11, so the first 11
        // + 2 = 13 characters, "main.lua(12):", are coloured and " hello" follows plain. A line
        // whose first "(" comes after the "): " is not taken for a place.
        const size_t place = line.find("): ");
        const size_t open = line.find('(');
        if (place != std::string_view::npos && open != std::string_view::npos && open < place) {
            const bool error = line.find("[Lua]") != std::string_view::npos;
            // Red marks lines containing "[Lua]", cyan the other places. The lengths are passed
            // explicitly because a string_view has no terminating zero.
            std::printf("%s%.*s\033[0m%.*s", error ? "\033[31m" : "\033[36m", static_cast<int>(place + 2), line.data(),
                        static_cast<int>(line.size() - place - 2), line.data() + place + 2);
        } else {
            std::fwrite(line.data(), 1, line.size(), stdout);
        }
        // The line break is written only if the message had one, so a message that ends in the
        // middle of a line can be continued by the next.
        if (end < message.size()) std::fputc('\n', stdout);
        // After a last line without a line break this is size + 1, which still ends the loop.
        start = end + 1;
    }
    std::fflush(stdout);
}

int RunLink(const std::string& name, uint32_t size) {
    // Escape sequences are wanted only on a terminal; a log redirected to a file stays plain text.
    const bool colour = velmora::platform::IsStdoutTerminal();
    CLogReceiver link(name, size, [colour](std::string_view message) { PrintMessage(message, colour); });
    if (!link.IsValid()) {
        std::fprintf(stderr, "velmora-debugger: cannot create the link %s\n", name.c_str());
        return 1;
    }
    // The handlers are installed once the link exists. From here on Ctrl+C only sets g_stop, and
    // the function returns normally so that the destructor of link runs.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::fprintf(stderr, "velmora-debugger: waiting for the game on %s\n", name.c_str());
    while (!g_stop && !link.IsEnded()) (void)link.Wait(kWaitStep);
    // The link's objects go with it on every way out.
    return 0;
}

// Turns the command words into one HTTP-style request. The number of words is checked together
// with the command, so "trace x" ends in the usage text instead of ignoring the x. Words must not
// be empty, and port must already be within 1 to 65535 because it is narrowed to 16 bits below.
int Ask(const std::vector<std::string>& words, const std::string& address, unsigned long port) {
    const std::string& command = words[0];
    std::string method = "GET";
    std::string path;
    std::string body;
    if (command == "var" && words.size() == 2) {
        path = "/var/" + words[1];
    } else if (command == "trace" && words.size() == 1) {
        path = "/trace";
    } else if (command == "dump" && words.size() == 1) {
        path = "/";
    } else if (command == "lua" && words.size() == 3) {
        method = "POST";
        path = "/lua/" + words[1];
        // Read in binary, so that the chunk reaches the server with its bytes unchanged.
        std::ifstream file(words[2], std::ios::binary);
        if (!file.is_open()) {
            std::fprintf(stderr, "velmora-debugger: cannot read %s\n", words[2].c_str());
            return 1;
        }
        std::ostringstream text;
        text << file.rdbuf();
        body = text.str();
    } else {
        return Usage("unknown command or wrong number of arguments");
    }
    const velmora::SDebugReply reply =
        velmora::AskDebugServer(address, static_cast<uint16_t>(port), method, path, body);
    if (reply.failed) {
        std::fprintf(stderr, "velmora-debugger: %s\n", reply.message.c_str());
        return 1;
    }
    // Written by length, so a zero byte in the reply does not cut it short. A line break is added
    // only when the reply lacks one, to keep the shell prompt on its own line.
    std::fwrite(reply.body.data(), 1, reply.body.size(), stdout);
    if (!reply.body.empty() && reply.body.back() != '\n') std::fputc('\n', stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> words;
    std::string name = velmora::CDebugSystem::kLinkName;
    std::string address = "127.0.0.1";
    std::string game;
    unsigned long size = kDefaultSize;
    // 0 stands for "not given", which is why --port 0 is refused below.
    unsigned long port = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool hasValue = i + 1 < args.size();
        if (a == "--size") {
            // The order of the tests matters: args[++i] is evaluated only when a value exists, and
            // size is compared only after it was parsed. The block must be larger than its length
            // field, so --size 4 is refused.
            if (!hasValue || ParseNumber(args[++i], 1UL << 30, size) || size <= CLogReceiver::kLengthSize)
                return Usage("--size needs a number of bytes above 4");
        } else if (a == "--port") {
            if (!hasValue || ParseNumber(args[++i], 65535, port) || port == 0) return Usage("--port needs a port");
        } else if (a == "--name") {
            // The first args[++i] already moves to the value, so the later uses of args[i] mean
            // the name and not the option.
            if (!hasValue || args[++i].empty() || args[i].find('/') != std::string::npos)
                return Usage("--name needs a name without /");
            name = args[i];
        } else if (a == "--game") {
            if (!hasValue) return Usage("--game needs a folder");
            game = args[++i];
        } else if (a == "--address") {
            if (!hasValue) return Usage("--address needs an address");
            address = args[++i];
        } else if (a.starts_with("--")) {
            return Usage(("unknown option " + a).c_str());
        } else {
            words.push_back(a);
        }
    }
    // Without command words the tool acts as the log receiver, and --port, --game and --address
    // have no effect.
    if (words.empty()) return RunLink(name, static_cast<uint32_t>(size));
    // A port given on the command line wins; system.ini is then not even opened.
    if (port == 0 && !game.empty()) {
        velmora::CIni ini;
        if (ini.Load(game + "/system.ini")) {
            std::fprintf(stderr, "velmora-debugger: cannot read %s/system.ini\n", game.c_str());
            return 1;
        }
        // A negative setting becomes 0 and so ends in the "no port" message below.
        port = static_cast<unsigned long>(std::max(0, ini.GetInt("WINDOWS", "DEBUG_SERVER", 0)));
    }
    // The upper limit is needed for the value from system.ini, which did not go through
    // ParseNumber: 70000 would otherwise be cut to 4464 by the 16-bit cast in Ask.
    if (port == 0 || port > 65535) return Usage("no port: give --port, or --game with DEBUG_SERVER in system.ini");
    return Ask(words, address, port);
}
