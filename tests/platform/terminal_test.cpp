/*
 * Checks terminal detection by swapping what descriptor 2 refers to, first for a plain file and
 * then for a pseudo-terminal.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

using namespace velmora::platform;

namespace {

// Points standard error somewhere else for the life of the object.
class CRedirectedStderr {
public:
    // Keeps a duplicate of the old descriptor, since dup2 closes the one it replaces.
    explicit CRedirectedStderr(int fd) : m_saved(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
    ~CRedirectedStderr() {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

}  // namespace

TEST(Terminal, FileIsNoTerminal) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The inner scope restores standard error before the file is closed.
        CRedirectedStderr redirect(fileno(file));
        EXPECT_FALSE(IsStderrTerminal());
    }
    std::fclose(file);
}

TEST(Terminal, PseudoTerminalIsATerminal) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals here";
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    {
        CRedirectedStderr redirect(slave);
        EXPECT_TRUE(IsStderrTerminal());
    }
    ::close(slave);
    ::close(master);
}
