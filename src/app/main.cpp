// Process entry: configuration, the game and save directories, the window
// (or a headless run), the frame loop and the shutdown order.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/command_line.h"
#include "app/headless_application.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/var_dump.h"
#include "base/log.h"
#include "file/pack_file.h"
#include "input/input.h"
#include "layer/tween/tween_registry.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "platform/sdl_window.h"

namespace velmora {

namespace {

// The general message, used when no more precise one is given: the engine cannot start because the
// window could not be made or the boot script could not be read.
const char* const kStartupError =
    "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。";
const char* const kStartupErrorCaption = "起動エラー";

// Exit status of a run that could not start or was given bad options.
constexpr int kExitStartupFailed = 1;
// Also used for an input script that cannot be read or parsed and for an audio dump that cannot be
// created. Output that fails after the run gives kExitStartupFailed instead.
constexpr int kExitBadOptions = 2;

const char* const kUsage =
    "Usage: velmora [-game DIR] [options]\n"
    "Plays the game in DIR (a folder of scripts and pictures, or one holding root.pfs).\n"
    "\n"
    "  -game DIR          the game folder (default: beside the program, else the current folder)\n"
    "  -savedir DIR       where saved games go (default: the game's SAVEPATH)\n"
    "  -fsr               draw in software instead of OpenGL\n"
    "  -headless          no window and no sound; frames on a virtual clock\n"
    "  -frames N          end the run after N frames\n"
    "  -screenshot FILE   write the last frame as PNG at the end\n"
    "  -dumpvars FILE     write every variable as JSON at the end\n"
    "  -input FILE        scripted keys and mouse moves by frame\n"
    "  -autoclick         answer every click wait\n"
    "  -audiodump FILE    headless: write everything the run plays as WAVE\n"
    "  -debugmode N       0 off, 1 log to stdout, 2 the debugger link\n"
    "  -debuglevel N      1 errors ... 3 every tag\n"
    "  --help, --version  this text, or the version\n"
    "\n"
    "Relative paths are taken from the folder the command was started in.\n";

// An empty caption marks a plain notice: on stderr it gets no "caption: " prefix, and the message
// box gets false as its last argument.
void ShowStartupMessage(bool headless, const std::string& text, const char* caption) {
    if (headless)
        std::fprintf(stderr, "%s%s%s\n", caption, *caption ? ": " : "", text.c_str());
    else
        platform::ShowMessageBox(caption, text, *caption != 0);
}

// The start-up error, and on stderr what exactly failed.
int FailStart(bool headless, const std::string& message, const std::string& detail) {
    ShowStartupMessage(headless, message.empty() ? kStartupError : message, kStartupErrorCaption);
    if (!detail.empty()) std::fprintf(stderr, "velmora: %s\n", detail.c_str());
    return kExitStartupFailed;
}

// The error_code overload keeps a missing or unreadable path from throwing; such a path simply
// counts as no directory.
bool IsDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Returns true when the file cannot be opened, leaving out untouched. Binary mode keeps line ends
// as they are, and ParseHeadlessInput strips the carriage returns.
bool ReadTextFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return false;
}

// Accepts decimal digits only, so "-5", " 5" and an empty value are refused before strtoull or
// atoi would quietly make something of them.
bool IsNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

void Shutdown() {
    CDynamicVariables::Destroy();
    CInput::Destroy();
    TweenRegistry().Clear();
}

int Main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    CommandLineTable args = ParseCommandLine(words);
    // --help and --version arrive as "-help" and "-version".
    if (args.count("-help") || args.count("help") || args.count("h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.count("-version") || args.count("version")) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    }
    // This must come before SetCurrentDir below; afterwards a relative path such as "-input
    // keys.txt" would be looked up in the game folder. The table stored in the settings also gets
    // the absolute paths.
    MakePathOptionsAbsolute(args);
    CDynamicVariables& config = CDynamicVariables::Instance();
    config.SetMap("ApplicationArguments", args);
    bool headless = args.count("headless") != 0;

    // Options of our own are checked before anything starts.
    uint64_t frameLimit = 0;
    if (args.count("frames")) {
        if (!IsNumber(args["frames"])) {
            std::fprintf(stderr, "velmora: -frames needs a number of frames\n");
            return kExitBadOptions;
        }
        // "-frames 0" is accepted and means no limit, just as when the option is absent. A number
        // too large for 64 bits becomes the largest one.
        frameLimit = std::strtoull(args["frames"].c_str(), nullptr, 10);
    }
    // The values are only checked here. They are applied after ReadSystemIni, so that the command
    // line wins over the file.
    for (const char* key : {"debugmode", "debuglevel"}) {
        if (args.count(key) && !IsNumber(args[key])) {
            std::fprintf(stderr, "velmora: -%s needs a number\n", key);
            return kExitBadOptions;
        }
    }
    std::vector<SInputEvent> input;
    if (args.count("input")) {
        std::string text, error;
        if (ReadTextFile(args["input"], text)) {
            std::fprintf(stderr, "velmora: cannot read the input file %s\n", args["input"].c_str());
            return kExitBadOptions;
        }
        // The script is parsed in windowed runs too, so a bad one stops either kind of run, but
        // only the headless application is given the events.
        if (ParseHeadlessInput(text, input, error)) {
            std::fprintf(stderr, "velmora: %s: %s\n", args["input"].c_str(), error.c_str());
            return kExitBadOptions;
        }
    }

    std::string executable = platform::ExecutablePath();
    config.SetString("ApplicationPath", executable);
    std::string gameDirectory = ChooseGameDirectory(args, executable);
    // Checked before the folder becomes the current one and is recorded as GameDataPath.
    if (!IsDirectory(gameDirectory)) {
        const int status = FailStart(headless, {}, "the game folder " + gameDirectory + " does not exist");
        Shutdown();
        return status;
    }
    platform::SetCurrentDir(gameDirectory);
    config.SetString("GameDataPath", gameDirectory);
    CPackFile::SetGameArchivePath(ChooseGameArchive(gameDirectory, executable));

    ReadSystemIni();
    if (args.count("debugmode")) config.SetInt("ini.DebugMode", std::atoi(args["debugmode"].c_str()));
    if (args.count("debuglevel")) config.SetInt("ini.DebugLevel", std::atoi(args["debuglevel"].c_str()));
    // The size comes from the game's settings, so it is checked before either application makes a
    // picture or window of that size.
    if (!IsDrawableGameSize(config.GetInt("ini.Width"), config.GetInt("ini.Height"))) {
        const int status =
            FailStart(headless, {},
                      "the game size " + std::to_string(config.GetInt("ini.Width")) + " x " +
                          std::to_string(config.GetInt("ini.Height")) + " in system.ini cannot be drawn (1 to " +
                          std::to_string(kMaxSurfaceSide) + " pixels a side)");
        Shutdown();
        return status;
    }

    // A screen saver is started with a switch: "p" asks for a preview, which ends at once with
    // nothing shown, and "s" runs it. Without either, only the title is shown. All these ends
    // count as success.
    if (config.GetBool("ini.ScreenSaver")) {
        if (args.count("p") || args.count("P")) return 0;
        if (!args.count("s") && !args.count("S")) {
            ShowStartupMessage(headless, config.GetString("ini.ScreenSaverTitle"), "");
            return 0;
        }
    }

    config.SetString("SaveDataPath", ResolveSaveDirectory(args, gameDirectory));
    // Saves a kill interrupted leave their temporary files behind.
    platform::RemoveStaleTemporaryFiles(config.GetString("SaveDataPath"));

    int exitCode = 0;
    std::unique_ptr<CGameApplication> app;
    std::string message;
    bool failed;
    // A plain pointer to the application that app owns, set only in headless runs. It is needed
    // because FinishAudioDump is not part of CGameApplication, and it must not be used after
    // app.reset().
    CHeadlessApplication* audioDump = nullptr;
    if (headless) {
        auto h = std::make_unique<CHeadlessApplication>(frameLimit, std::move(input));
        // The dump must be opened before Create, which hands it to the mixer's output; opened
        // later it would receive no samples.
        if (args.count("audiodump") && h->SetAudioDump(args["audiodump"])) {
            std::fprintf(stderr, "velmora: cannot write %s\n", args["audiodump"].c_str());
            Shutdown();
            return kExitBadOptions;
        }
        failed = h->Create();
        audioDump = h.get();
        app = std::move(h);
    } else {
        auto w = std::make_unique<CMainWindow>();
        w->SetFrameLimit(frameLimit);
        platform::SWindowStyle style;
        style.frameless = config.GetBool("ini.Frameless");
        // A frameless window is never resizable, whatever ini.Resizable says.
        style.resizable = !style.frameless && config.GetBool("ini.Resizable");
        // Only the windowed start can fill message. When it stays empty, FailStart falls back to
        // kStartupError and the detail goes to stderr.
        failed = w->CreateFitted(config.GetInt("ini.Width"), config.GetInt("ini.Height"), style, message);
        app = std::move(w);
    }
    if (failed) {
        // A failed start is told apart from a normal end by the status.
        exitCode = FailStart(headless, message, app->FailureDetail());
    } else {
        app->Engine()->SetAutoClick(args.count("autoclick") != 0);
        exitCode = app->Run();
        // Finishing the dump needs the mixer, so it happens while the engine is alive. It returns
        // false when no dump was asked for.
        if (audioDump && audioDump->FinishAudioDump()) {
            std::fprintf(stderr, "velmora: cannot write %s\n", args["audiodump"].c_str());
            exitCode = kExitStartupFailed;
        }
        CVelmora* engine = app->Engine();
        // The variables are read after the run but before app is destroyed, so they show the final
        // state. A failed write changes the exit status, yet the outputs after it are still
        // attempted.
        if (args.count("dumpvars") && engine) {
            std::string json = DumpVariablesJson(engine->Variables(), engine->Encoding());
            std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(json.data()), json.size());
            if (platform::WriteFileAtomically(args["dumpvars"], bytes)) {
                std::fprintf(stderr, "velmora: cannot write %s\n", args["dumpvars"].c_str());
                exitCode = kExitStartupFailed;
            }
        }
        if (args.count("screenshot") && engine) {
            if (app->SaveFrame(args["screenshot"])) {
                std::fprintf(stderr, "velmora: cannot write %s\n", args["screenshot"].c_str());
                exitCode = kExitStartupFailed;
            }
        }
    }
    // The application and its engine go first, while the settings, input and tweens that Shutdown
    // discards still exist.
    app.reset();
    Shutdown();
    return exitCode;
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) { return velmora::Main(argc, argv); }
