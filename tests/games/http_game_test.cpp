// Games that talk HTTP, run by the engine binary against a server on
// 127.0.0.1 inside this test program. Each game folder is copied with the
// server's port written where its scripts say @PORT@.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "games/engine_run.h"
#include "support/file_bytes.h"
#include "support/local_http_server.h"
#include "support/local_tls_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using velmora::test::CLocalHttpServer;
using velmora::test::HasVar;
using velmora::test::HasVarNamed;
using velmora::test::SHttpTestReply;
using velmora::test::SHttpTestRequest;
using velmora::test::SizedReply;

// Picks the canned reply by target. The plain paths must match exactly, while /sync and /refuse
// match by prefix, so any parameters after the mode are accepted. A target that fits nothing gets
// a 404 with an empty body.
SHttpTestReply Route(const SHttpTestRequest& r) {
    if (r.target == "/hello") return SizedReply(200, "hello");
    // Two chunks of 5 and 3 bytes, closed by the zero-length chunk; a client that decodes them
    // correctly ends up with "helloabc".
    if (r.target == "/chunked")
        return {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n"};
    if (r.target == "/echo") return SizedReply(200, r.body);
    // The header promises 50 bytes but the body has 3, so a client can't treat this reply as
    // complete despite its status 200.
    if (r.target == "/half") return {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\ncut"};
    if (r.target == "/slow") return {"", true};
    if (r.target.starts_with("/sync?mode=info")) return SizedReply(200, "OK,2000000000");
    if (r.target.starts_with("/sync?mode=down")) return SizedReply(200, "from the server");
    if (r.target.starts_with("/refuse?mode=info")) return SizedReply(200, "NG,denied");
    return SizedReply(404, "");
}

class HttpGame : public ::testing::Test {
protected:
    void SetUp() override {
        // A child process inherits these variables, and a proxy set on the host could divert
        // requests meant for 127.0.0.1.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) ::unsetenv(name);
    }

    velmora::test::SEngineRun Run(const std::string& game, const std::string& options = "") {
        return Run(game, options, m_server.Port());
    }
    // Fills a private copy of the game before starting the engine. Files already in that folder
    // stay unless the game has one of the same name, so a test may add its own beforehand. The
    // copy doesn't descend into subfolders.
    velmora::test::SEngineRun Run(const std::string& game, const std::string& options, int port) {
        const fs::path folder = m_work.Path() / game;
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(velmora::test::GameFolder(game))) {
            std::string text = velmora::test::ReadText(entry.path());
            // Each search starts again from the beginning and ends when no marker is left; digits
            // can't form a new one. With port 8080, ":@PORT@/hello" becomes ":8080/hello".
            for (size_t at; (at = text.find("@PORT@")) != std::string::npos;) text.replace(at, 6, std::to_string(port));
            // The temporary stream closes at the end of this statement, so the file is written out
            // before the engine starts.
            std::ofstream(folder / entry.path().filename(), std::ios::binary) << text;
        }
        return velmora::test::RunEngine(folder.string(), "-frames 100000 " + options, m_work.Path() / "save",
                                        m_work.Path(), game);
    }

    // GoogleTest builds a new fixture for each test, so neither the folder nor the server carries
    // anything over.
    velmora::test::CTempDir m_work{"velmora_http_game_"};
    CLocalHttpServer m_server{Route};
};

TEST_F(HttpGame, StoresRepliesFilesAndFailures) {
    auto run = Run("http_get");
    ASSERT_EQ(run.status, 0) << run.err;
    // A failed transfer shows as a negative code with a Japanese message saying that receiving
    // from the server failed, in place of a status and body.
    for (const auto& [name, value] :
         std::map<std::string, std::string>{{"code", "200"},
                                            {"data", "hello"},
                                            {"ccode", "200"},
                                            {"cdata", ""},
                                            {"pcode", "200"},
                                            {"pdata", "a=b&c=d"},
                                            {"hcode", "-3"},
                                            {"hdata", "サーバからの受信に失敗しました(160,0)"},
                                            {"end", "1"}})
        EXPECT_TRUE(HasVar(run.vars, name, value)) << name << "=" << value << " missing in " << run.vars;
    EXPECT_FALSE(HasVarNamed(run.vars, "skipped")) << run.vars;
    EXPECT_EQ(velmora::test::ReadText(run.saveDir / "got.txt"), "helloabc");
}

TEST_F(HttpGame, ALuaHandlerCancelsTheWait) {
    auto run = Run("http_cancel");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HasVar(run.vars, "cancelled_at", "30")) << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "after_cancel", "1")) << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "code", "200")) << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "data", "hello")) << run.vars;
    // The abandoned request must leave no variables at all, not even empty ones.
    EXPECT_FALSE(HasVarNamed(run.vars, "slow")) << run.vars;
    EXPECT_FALSE(HasVarNamed(run.vars, "slowdata")) << run.vars;
}

TEST_F(HttpGame, FetchesHttpsFromAServerTheGameTrusts) {
    // Declared before the server that uses its transport, so it is destroyed after it.
    velmora::test::CLocalTls tls;
    CLocalHttpServer server(Route, tls.Transport());
    fs::create_directories(m_work.Path() / "http_https");
    // The certificate has to be in the game folder before Run, which starts the engine; Run
    // accepts the existing folder.
    ASSERT_FALSE(tls.WriteCertificate((m_work.Path() / "http_https" / "server.pem").string()));
    auto run = Run("http_https", "", server.Port());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HasVar(run.vars, "code", "200")) << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "data", "hello")) << run.vars;
    EXPECT_TRUE(HasVar(run.vars, "end", "1")) << run.vars;
}

TEST_F(HttpGame, UnisonDownloadsAndReportsTheServersText) {
    auto run = Run("http_unison", "-debugmode 1 -debuglevel 3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(velmora::test::ReadText(run.saveDir / "save1.dat"), "from the server");
    EXPECT_TRUE(HasVar(run.vars, "first", "0")) << run.vars;
    // This is the part after the comma in the "NG,denied" reply.
    EXPECT_TRUE(HasVar(run.vars, "s.result", "denied")) << run.vars;
    EXPECT_NE(run.out.find("[unison] denied"), std::string::npos) << run.out;
    // The trace shows the tag, never its password.
    EXPECT_NE(run.out.find("unison appname=\"game\" file=\"save1.dat\" id=\"u1\" server="), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("secret"), std::string::npos) << run.out;
}

}  // namespace
