// The `unison` save exchange against a server on 127.0.0.1.
#include "net/http_unison.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "net/fake_http_host.h"
#include "net/http_test_util.h"
#include "platform/dynamic_variables.h"
#include "support/file_bytes.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

// Modification time given to the local file, in seconds of the system clock. Tests set the
// server's time relative to it to choose between upload, download and no transfer.
constexpr int64_t kLocalTime = 1600000000;

// A save-exchange server: one file with a time.
struct SExchangeServer {
    int64_t time = kLocalTime;
    std::string file = "server bytes";
    std::string infoReply;  // replaces "OK,time" when set
    std::string uploadReply = "OK";
    int downStatus = 200;
    // Picks the answer from the query: mode=info gives the time, mode=down the file, and
    // everything else is taken as an upload, whose mode travels in the body. The handler reads the
    // fields above through this, so the server is declared after them, and is thereby built last
    // and destroyed first. An exchange must stay where it was created.
    CLocalHttpServer server{[this](const SHttpTestRequest& r) {
        if (r.target.find("mode=info") != std::string::npos)
            return SizedReply(200, infoReply.empty() ? "OK," + std::to_string(time) : infoReply);
        if (r.target.find("mode=down") != std::string::npos) return SizedReply(downStatus, file);
        return SizedReply(200, uploadReply);
    }};
};

// Sets up a save directory with one local file of known age, and runs the tag against the exchange
// server. Which side is newer decides the transfer.
class Unison : public ::testing::Test {
protected:
    void SetUp() override {
        NoProxies();
        CDynamicVariables::Instance().SetString("SaveDataPath", m_dir.Path().string());
        // The stream is a temporary, closed before the time is set below. A write reaching the
        // file later would give it the current time again.
        std::ofstream(Local(), std::ios::binary) << "local bytes";
        const auto system = std::chrono::sys_seconds(std::chrono::seconds(kLocalTime));
        fs::last_write_time(Local(), std::chrono::file_clock::from_sys(system));
        // A successful exchange stores no result, so finding "before" afterwards shows that no
        // error text was written.
        m_runner.host.variables.SetString("s.result", "before");
    }
    fs::path Local() const { return m_dir.Path() / "save1.dat"; }
    // The values "my app" and "p&w" hold a space and an ampersand, so that missing escaping shows
    // up in the request.
    void Run(const std::string& server) {
        m_runner.Run(
            Tag("unison",
                {{"file", "save1.dat"}, {"server", server}, {"appname", "my app"}, {"id", "u1"}, {"pass", "p&w"}}));
    }
    std::string Result() { return m_runner.host.variables.GetString("s.result"); }

    CTempDir m_dir{"velmora_unison_"};
    CHttpTagRunner m_runner;
    SExchangeServer m_exchange;
};

// Equal times end the exchange after the info request. In the query the space has to arrive as %20
// and the ampersand as %26, or the password would split into two parameters.
TEST_F(Unison, EqualTimesTransferNothing) {
    Run(m_exchange.server.Url("/sync"));
    EXPECT_EQ(Result(), "before");
    ASSERT_EQ(m_exchange.server.Requests().size(), 1u);
    EXPECT_EQ(m_exchange.server.Requests()[0].target,
              "/sync?mode=info&appname=my%20app&id=u1&pass=p%26w&filename=save1.dat");
    EXPECT_EQ(ReadText(Local()), "local bytes");
}

TEST_F(Unison, ANewerServerFileIsDownloaded) {
    // The server is 100 seconds ahead, so a second request with mode=down follows, and its body
    // replaces the local file.
    m_exchange.time = kLocalTime + 100;
    Run(m_exchange.server.Url("/sync"));
    EXPECT_EQ(Result(), "before");
    ASSERT_EQ(m_exchange.server.Requests().size(), 2u);
    EXPECT_EQ(m_exchange.server.Requests()[1].target,
              "/sync?mode=down&appname=my%20app&id=u1&pass=p%26w&filename=save1.dat");
    EXPECT_EQ(ReadText(Local()), "server bytes");
}

TEST_F(Unison, AFailedDownloadKeepsTheLocalFile) {
    m_exchange.time = kLocalTime + 100;
    // The info request still succeeds; only the download is answered with 500. The error page must
    // not end up in the save file.
    m_exchange.downStatus = 500;
    Run(m_exchange.server.Url("/sync"));
    EXPECT_EQ(Result(), "サーバとの通信中に問題が発生しました");
    EXPECT_EQ(ReadText(Local()), "local bytes");
}

TEST_F(Unison, ANewerLocalFileIsUploadedAsMultipart) {
    // The server is 100 seconds behind, which makes the local file the newer one.
    m_exchange.time = kLocalTime - 100;
    Run(m_exchange.server.Url("/sync"));
    EXPECT_EQ(Result(), "before");
    ASSERT_EQ(m_exchange.server.Requests().size(), 2u);
    const SHttpTestRequest up = m_exchange.server.Requests()[1];
    EXPECT_EQ(up.head.rfind("POST /sync HTTP/1.1\r\n", 0), 0u);
    const std::string marker = "boundary=";
    // The boundary is chosen by the client, so it is read from the head, up to the end of its
    // line, and used to rebuild the expected body.
    const size_t at = up.head.find(marker) + marker.size();
    const std::string boundary = up.head.substr(at, up.head.find("\r\n", at) - at);
    std::string expected;
    // Builds one part: delimiter line, header, blank line, data, line end. Comparing the whole
    // body also pins the order of the fields.
    auto part = [&](const std::string& header, const std::string& data) {
        expected += "--" + boundary + "\r\n" + header + "\r\n\r\n" + data + "\r\n";
    };
    auto field = [&](const std::string& name, const std::string& value) {
        part("Content-Disposition: form-data; name=\"" + name + "\"", value);
    };
    field("mode", "up");
    field("appname", "my app");
    field("id", "u1");
    // Multipart values are sent as they are, without the percent escapes used in the query.
    field("pass", "p&w");
    field("filename", "save1.dat");
    field("filetime", std::to_string(kLocalTime));
    part(
        "Content-Disposition: form-data; name=\"file\"; filename=\"save1.dat\"\r\nContent-Type: "
        "application/octet-stream",
        "local bytes");
    expected += "--" + boundary + "--\r\n";
    EXPECT_EQ(up.body, expected);
}

TEST_F(Unison, ResultTextsAreStoredAndLogged) {
    struct SCase {
        const char* label;
        std::string infoReply;
        std::string uploadReply;
        std::string result;
    };
    // "OK,1" gives the server the time 1, far older than the local file, and so leads to the
    // upload whose reply is under test. The first three cases must end at the info reply.
    const SCase cases[] = {
        {"info NG", "NG,bad password", "", "bad password"},
        {"info nonsense", "hello", "", "情報取得中にサーバが不正な応答を返しました"},
        {"info OK without time", "OK", "", "情報取得中にサーバが不正な応答を返しました"},
        {"upload NG", "OK,1", "NG,disk full", "disk full"},
        {"upload nonsense", "OK,1", "fine", "アップロード中にサーバが不正な応答を返しました"},
    };
    for (const SCase& c : cases) {
        m_exchange.infoReply = c.infoReply;
        m_exchange.uploadReply = c.uploadReply;
        // Cleared in each round, so that the text of one case cannot satisfy the next.
        m_runner.host.variables.SetString("s.result", "");
        CLogCapture log;
        Run(m_exchange.server.Url("/sync"));
        EXPECT_EQ(Result(), c.result) << c.label;
        EXPECT_TRUE(log.Has(1, "test.iet(7): [unison] " + c.result)) << c.label;
    }
}

// With nothing listening on the port, the connection failure gets a text of its own, distinct from
// the one for a failed download.
TEST_F(Unison, AnUnreachableServerGivesTheConnectionText) {
    Run("http://127.0.0.1:" + std::to_string(CLocalHttpServer::UnusedPort()) + "/sync");
    EXPECT_EQ(Result(), "サーバへの接続に失敗しました");
}

TEST(UnisonReply, SplitsTheFirstTwoFields) {
    struct SCase {
        const char* body;
        const char* first;
        const char* second;
        bool hasSecond;
    };
    // Only the first two fields count, so "NG,a,b" yields "a" and drops the rest. hasSecond tells
    // "," with its empty second field from "OK" with none at all.
    const SCase cases[] = {
        {"OK,123", "OK", "123", true}, {"NG,a,b", "NG", "a", true}, {"OK", "OK", "", false},
        {"", "", "", false},           {",", "", "", true},
    };
    for (const SCase& c : cases) {
        SUnisonReply reply = ParseUnisonReply(c.body);
        EXPECT_EQ(reply.first, c.first) << c.body;
        EXPECT_EQ(reply.second, c.second) << c.body;
        EXPECT_EQ(reply.hasSecond, c.hasSecond) << c.body;
    }
    EXPECT_EQ(UnisonTime("1700000000"), 1700000000);
    // Reading stops at the first character that is not a digit, and a number too long for 64 bits
    // ends at a ceiling instead of wrapping round.
    EXPECT_EQ(UnisonTime("-5x"), -5);
    EXPECT_EQ(UnisonTime("99999999999999999999999"), 999999999999999999);
}

}  // namespace
