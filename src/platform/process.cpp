#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace velmora::platform {

namespace {
// Children are not waited for; let the kernel reap them.
void IgnoreChildExits() {
    static bool done = false;
    if (done) return;
    done = true;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    action.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &action, nullptr);
}
}  // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return true;
    IgnoreChildExits();
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0;
}

bool OpenWithDesktop(const std::string& target) {
    // xdg-open refuses a target that begins with "-" rather than reading it
    // as an option, so the target is passed as it is.
    return SpawnDetached({"xdg-open", target});
}

}  // namespace velmora::platform
