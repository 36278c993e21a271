// The debug server and the debugger link of a headless run: raw requests
// over real sockets, velmora-debugger receiving the log, and debugreload
// picking up a rewritten script.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "games/engine_run.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A port in the debug server's range that nothing listens on now.
int FreePort() {
    // The port lies between 20000 and 39999. Binding it and closing it again proves it free only
    // at this moment, so the engine should take it soon after.
    std::random_device random;
    for (;;) {
        const int port = 20000 + static_cast<int>(random() % 20000);
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<uint16_t>(port));
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The bind fails when another socket holds the port, and also when no socket could be made
        // (s is -1); both lead to another try.
        const bool taken = ::bind(s, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0;
        ::close(s);
        if (!taken) return port;
    }
}

// A connection to the game's server; closed with its owner.
class CClient {
public:
    explicit CClient(int port) {
        // The engine starts on another thread, so its server may not listen yet. Refused attempts
        // are repeated for up to 30 s; after that the client stays unconnected, which the caller
        // learns from IsConnected.
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in where{};
            where.sin_family = AF_INET;
            where.sin_port = htons(static_cast<uint16_t>(port));
            where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) return;
            ::close(m_socket);
            // Marks the descriptor as gone, so that IsConnected stays false and the destructor
            // does not close it a second time.
            m_socket = -1;
            std::this_thread::sleep_for(20ms);
        }
    }
    ~CClient() {
        if (m_socket >= 0) ::close(m_socket);
    }
    // A copy would close the same descriptor twice.
    CClient(const CClient&) = delete;
    CClient& operator=(const CClient&) = delete;

    bool IsConnected() const { return m_socket >= 0; }

    // False when the server closed before all was sent.
    bool Send(const std::string& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            // send may take only a part of a large request, so the loop goes on from what was
            // accepted. MSG_NOSIGNAL turns a write to a closed connection into an error return;
            // without it SIGPIPE would end the whole test program.
            const ssize_t n = ::send(m_socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }

    // Reads until count whole responses came, the server closed, or 20 s.
    std::string Read(size_t count) {
        std::string got;
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (Complete(got) < count && std::chrono::steady_clock::now() < until) {
            // Waiting at most 50 ms at a time lets the loop look at its deadline even when nothing
            // arrives.
            pollfd fd{m_socket, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0) continue;
            char buffer[65536];
            const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
            // 0 is an orderly close and a negative result an error such as a reset; both count as
            // closed. Running out of time leaves closed false, which lets a test tell a silent
            // server from one that hung up.
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    bool closed = false;

private:
    // Whole responses at the start of text.
    static size_t Complete(const std::string& text) {
        // Walks from response to response: the blank line ends the header, Content-Length gives
        // the body. With the blank line at 90 and a length of 5, the response is whole once text
        // holds 90 + 4 + 5 = 99 bytes, and the next one starts at 99.
        size_t count = 0;
        size_t at = 0;
        for (;;) {
            const size_t end = text.find("\r\n\r\n", at);
            if (end == std::string::npos) return count;
            const size_t field = text.find("Content-Length: ", at);
            // A field found beyond the blank line belongs to a later response or to the body, not
            // to this header.
            if (field == std::string::npos || field > end) return count;
            // 16 is the length of "Content-Length: "; stoul stops at the line end after the
            // digits.
            const size_t length = std::stoul(text.substr(field + 16));
            if (text.size() < end + 4 + length) return count;
            at = end + 4 + length;
            ++count;
        }
    }

    int m_socket = -1;
};

// What the server answers with body, the date left out.
std::string Answer(const std::string& body) {
    // The star is what WithoutDates puts in place of the date, so the two can be compared as whole
    // strings.
    return "HTTP/1.1 200\r\nDate: *\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string WithoutDates(std::string text) {
    for (size_t at = 0; (at = text.find("\r\nDate: ", at)) != std::string::npos;) {
        const size_t end = text.find("\r\n", at + 2);
        if (end == std::string::npos) break;
        text.replace(at + 8, end - at - 8, "*");
        // Steps over the 8 characters of "\r\nDate: " and the star, so the search goes on behind
        // this field and finds the date of a second pipelined answer.
        at += 9;
    }
    return text;
}

// A JSON string literal at text[at], escapes and all; npos when not one.
size_t JsonStringEnd(const std::string& text, size_t at) {
    // Returns the index just past the closing quote: for the six characters "a\"b" starting at 0
    // that is 6, because the escaped quote does not end the literal.
    if (at >= text.size() || text[at] != '"') return std::string::npos;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20) return std::string::npos;
        if (c == '"') return i + 1;
        if (c == '\\') {
            if (++i >= text.size() || std::string_view("\"\\/bfnrtu").find(text[i]) == std::string_view::npos)
                return std::string::npos;
        }
    }
    return std::string::npos;
}

// A dump line: a tab, "name": "value", and a comma unless it is the last.
bool IsMemberLine(const std::string& line) {
    if (line.empty() || line[0] != '\t') return false;
    // In a line of tab, "a": "b" and a comma, the name ends at 4, the value starts at 6 and ends
    // at 9, and the comma at 9 is the last of 10 characters. A value that is no literal gives
    // npos, which meets neither condition of the return.
    const size_t name = JsonStringEnd(line, 1);
    if (name == std::string::npos || line.compare(name, 2, ": ") != 0) return false;
    const size_t value = JsonStringEnd(line, name + 2);
    return value == line.size() || (value + 1 == line.size() && line[value] == ',');
}

std::string Post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A game of tests/games copied with @PORT@ and @LINK@ filled in.
class DebugGame : public ::testing::Test {
protected:
    fs::path Copy(const std::string& game, const std::string& link = "") {
        const fs::path folder = m_work.Path() / game;
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(velmora::test::GameFolder(game))) {
            std::string text = velmora::test::ReadText(entry.path());
            // Each search begins at the start of the text again, so a value must not contain its
            // own key or the loop would not end.
            for (const auto& [key, value] :
                 {std::pair<std::string, std::string>{"@PORT@", std::to_string(m_port)}, {"@LINK@", link}})
                for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
            std::ofstream(folder / entry.path().filename(), std::ios::binary) << text;
        }
        return folder;
    }

    // Starts the engine on the game in the background.
    void Start(const std::string& game) {
        // The folder is filled before the thread starts, so the engine finds its scripts complete
        // and with the port in them. The thread writes m_run, which may be read only after the
        // join in Finish.
        const fs::path folder = Copy(game);
        m_engine = std::thread([this, folder, game] {
            m_run = velmora::test::RunEngineIn(folder, "-frames 5000000", m_work.Path() / "save", m_work.Path(), game);
        });
    }

    // Lets the script end through the server, and waits for the engine.
    void Finish(const std::string& function) {
        CClient client(m_port);
        // The body only has to be non-empty: the server answers an empty one with "Invalid POST
        // body.". What ends the script is the function named in the address.
        client.Send(Post("/lua/" + function, "x = 1"));
        client.Read(1);
        if (m_engine.joinable()) m_engine.join();
    }

    void TearDown() override {
        // Reached with the engine still running when an ASSERT left the test early. Destroying a
        // joinable std::thread would terminate the program, so it is ended and joined here.
        if (m_engine.joinable()) Finish("finish");
    }

    velmora::test::CTempDir m_work{"velmora_debug_game_"};
    int m_port = FreePort();
    std::thread m_engine;
    velmora::test::SEngineRun m_run;
};

struct SRequestCase {
    const char* name;
    // Sent one after the other with a pause between them, so a request can reach the server in
    // pieces.
    std::vector<std::string> sends;
    // The answers, or empty when the connection must close unanswered.
    std::vector<std::string> answers;
};

TEST_F(DebugGame, AnswersRawRequestsOrClosesTheConnection) {
    Start("debug_server");
    const std::string dumpStart = "{\n\t\"";
    const SRequestCase cases[] = {
        {"existing variable", {"GET /var/hello HTTP/1.1\r\n\r\n"}, {"world"}},
        {"missing variable", {"GET /var/nothing HTTP/1.1\r\nHost: x\r\n\r\n"}, {"undefined"}},
        {"trace inside a call", {"GET /trace HTTP/1.1\r\n\r\n"}, {"sub.iet(2): \nmain.iet(13): \n"}},
        {"two pipelined", {"GET /var/hello HTTP/1.1\r\n\r\nGET /var/nothing HTTP/1.1\r\n\r\n"}, {"world", "undefined"}},
        {"lua that fails", {Post("/lua/probe", "function probe() error('broken') end")}, {"debug:1: broken"}},
        {"lua that runs", {Post("/lua/probe", "function probe() end")}, {""}},
        {"post without a body", {"POST /lua/probe HTTP/1.1\r\nContent-Length: 0\r\n\r\n"}, {"Invalid POST body."}},
        {"post elsewhere", {Post("/other", "x")}, {""}},
        {"post without length", {"POST /lua/probe HTTP/1.1\r\n\r\nfunction probe() end"}, {}},
        {"put", {"PUT /var/hello HTTP/1.1\r\n\r\n"}, {}},
        {"header line split across sends", {"GET /var/hello HTTP/1.1\r\nX-Lo", "ng: yes\r\n\r\n"}, {"world"}},
        {"2 MiB body", {Post("/lua/probe", std::string(size_t{2} << 20, 'x'))}, {}},
        {"2 MiB address", {"GET /" + std::string(size_t{2} << 20, 'a') + " HTTP/1.1\r\n\r\n"}, {}},
    };
    for (const SRequestCase& c : cases) {
        CClient client(m_port);
        ASSERT_TRUE(client.IsConnected()) << c.name;
        for (const std::string& piece : c.sends) {
            // The server may hang up before a 2 MiB request is through; that is an expected
            // outcome, judged below by what Read returns.
            if (!client.Send(piece)) break;
            std::this_thread::sleep_for(30ms);
        }
        // Even where no answer is due, Read is asked for one: a count of 0 would return at once,
        // before the close could be seen.
        const std::string got = WithoutDates(client.Read(c.answers.empty() ? 1 : c.answers.size()));
        std::string expected;
        for (const std::string& body : c.answers) expected += Answer(body);
        EXPECT_EQ(got, expected) << c.name;
        // An empty answer alone would also fit a server that stayed silent for 20 s, so the close
        // itself is required.
        if (c.answers.empty()) {
            EXPECT_TRUE(client.closed) << c.name;
        }
    }

    CClient client(m_port);
    client.Send("GET / HTTP/1.1\r\n\r\n");
    const std::string dump = WithoutDates(client.Read(1));
    const size_t body = dump.find("\r\n\r\n") + 4;
    ASSERT_TRUE(dump.substr(body).starts_with(dumpStart)) << dump;
    EXPECT_NE(dump.find("\n\t\"lines\": \"a\\nb\\\\c\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n\t\"quoted\": \"say \\\"hi\\\"\""), std::string::npos) << dump;
    // Every line between the braces is one JSON member.
    std::string line;
    std::istringstream lines(dump.substr(body));
    std::getline(lines, line);
    EXPECT_EQ(line, "{");
    while (std::getline(lines, line) && line != "}") EXPECT_TRUE(IsMemberLine(line)) << line;
    // The loop also stops when the text runs out; only a dump that really reached its closing
    // brace passes here.
    EXPECT_EQ(line, "}");

    Finish("finish");
    EXPECT_EQ(m_run.status, 0) << m_run.err;
    EXPECT_TRUE(velmora::test::HasVar(m_run.vars, "ended", "1")) << m_run.vars;
}

TEST_F(DebugGame, MoreThan64ConnectionsTurnTheNewcomersAway) {
    Start("debug_server");
    std::vector<std::unique_ptr<CClient>> clients;
    // Six more than the 64 that are served. The kernel can complete a connection before the server
    // decides on it, so being turned away shows only when sending or reading.
    for (int i = 0; i < 70; ++i) {
        clients.push_back(std::make_unique<CClient>(m_port));
        ASSERT_TRUE(clients.back()->IsConnected());
        std::this_thread::sleep_for(5ms);
    }
    int answered = 0;
    for (auto& client : clients) {
        if (!client->Send("GET /var/hello HTTP/1.1\r\n\r\n")) continue;
        if (WithoutDates(client->Read(1)) == Answer("world")) ++answered;
    }
    EXPECT_EQ(answered, 64);
    // Gives the places back, since Finish needs a connection of its own to end the script.
    clients.clear();
    Finish("finish");
    EXPECT_EQ(m_run.status, 0) << m_run.err;
}

TEST_F(DebugGame, ReloadRunsTheRewrittenScript) {
    Start("debug_reload");
    const fs::path part = m_work.Path() / "debug_reload" / "part.iet";
    std::string value;
    // The server may answer before the script has set v, so the question is repeated on a new
    // connection until the old value shows.
    for (int i = 0; i < 500 && value != Answer("old"); ++i) {
        CClient client(m_port);
        client.Send("GET /var/v HTTP/1.1\r\n\r\n");
        value = WithoutDates(client.Read(1));
    }
    ASSERT_EQ(value, Answer("old"));
    std::ofstream(part, std::ios::binary) << "*entry\n[var name=v data=new]\n[return]\n";
    Finish("go");
    EXPECT_EQ(m_run.status, 0) << m_run.err;
    EXPECT_TRUE(velmora::test::HasVar(m_run.vars, "v", "new")) << m_run.vars;
    EXPECT_TRUE(velmora::test::HasVar(m_run.vars, "ended", "1")) << m_run.vars;
}

TEST_F(DebugGame, DebuggerReceivesTheLogInOrderAndExit) {
    std::random_device random;
    // Names of shared memory and semaphores are common to the whole system; random ones keep
    // parallel test runs apart.
    const std::string link = "VelmoraTest_" + std::to_string(random()) + std::to_string(random());
    const fs::path folder = Copy("debug_link", link);
    const fs::path out = m_work.Path() / "debugger.out";
    const fs::path err = m_work.Path() / "debugger.err";
    int debuggerStatus = -1;
    // A block of 64 bytes: the long line arrives in pieces.
    std::thread debugger([&] {
        const std::string command = std::string("timeout 60 '") + VELMORA_BINARY_DIR +
                                    "/tools/debugger/velmora-debugger' --size 64 --name " + link + " >'" +
                                    out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        debuggerStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    });
    // On Linux a named semaphore appears as a file with the prefix sem. in /dev/shm. Waiting for
    // it makes sure the debugger is there before the engine logs its first line.
    const fs::path ready = "/dev/shm/sem." + link + "_client";
    for (int i = 0; i < 1000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(ready));
    const auto run = velmora::test::RunEngineIn(folder, "-frames 1000", m_work.Path() / "save", m_work.Path(), "link");
    debugger.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(debuggerStatus, 0) << velmora::test::ReadText(err);
    // 205 characters, which cannot fit into one 64-byte block, so the debugger has to join the
    // pieces again.
    std::string longData = "long-";
    for (int i = 0; i < 200; ++i) longData += static_cast<char>('a' + i % 26);
    EXPECT_EQ(velmora::test::ReadText(out),
              "main.iet(1): debugprint first\nmain.iet(2): debugprint second\n"
              "main.iet(4): debugprint " +
                  longData + "\nmain.iet(5): debugprint last\n");
    // The debugger leaves nothing behind.
    EXPECT_FALSE(fs::exists(ready));
    EXPECT_FALSE(fs::exists("/dev/shm/" + link + "_map"));

    // Without a debugger the game runs as ever.
    const auto alone =
        velmora::test::RunEngineIn(folder, "-frames 1000", m_work.Path() / "save", m_work.Path(), "alone");
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_TRUE(velmora::test::HasVar(alone.vars, "ended", "1")) << alone.vars;
}

}  // namespace
