// The `httpget` and `httppost` tags: what reaches the server, what the
// script gets back, and cancelling.
#include "net/velmora_http.h"

#include <gtest/gtest.h>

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

// Points the save directory at a temporary one, so files named by a tag land there. The setting is
// held by a shared instance and is therefore written again for each test.
class HttpTags : public ::testing::Test {
protected:
    void SetUp() override {
        NoProxies();
        CDynamicVariables::Instance().SetString("SaveDataPath", m_dir.Path().string());
    }
    CTempDir m_dir{"velmora_http_tags_"};
};

// The boundary a multipart request announced.
std::string BoundaryOf(const std::string& head) {
    const std::string marker = "Content-Type: multipart/form-data; boundary=";
    size_t at = head.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    return head.substr(at, head.find("\r\n", at) - at);
}

// Follows one successful request from the tag to its results: the script waits once, the status
// and body land in the named variables, and the tag is then performed as an action with its label
// still readable.
TEST_F(HttpTags, GetStoresCodeAndBodyThenPerformsTheTagAsAnEventAction) {
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(201, "payload"); });
    CHttpTagRunner runner;
    runner.Run(Tag("httpget", {{"url", server.Url("/x")},
                               {"varname_code", "t.code"},
                               {"varname_data", "t.data"},
                               {"header_key0", "X-One"},
                               {"header_value0", "1"},
                               {"header_key1", "X-Two"},
                               {"label", "*done"}}));
    EXPECT_EQ(runner.host.waits, 1);
    EXPECT_EQ(runner.host.variables.GetInt("t.code"), 201);
    EXPECT_EQ(runner.host.variables.GetString("t.data"), "payload");
    ASSERT_EQ(runner.host.actions.size(), 1u);
    EXPECT_EQ(runner.host.actions[0].Get("label"), "*done");
    const std::string head = server.Requests().at(0).head;
    EXPECT_NE(head.find("\r\nX-One: 1\r\n"), std::string::npos);
    // A key without its value ends the header list.
    EXPECT_EQ(head.find("X-Two"), std::string::npos);
    EXPECT_FALSE(runner.http.IsRunning());
}

// The pair in brackets is the failure location and the system error: (289,111) is a refused
// connection at location 289, while (111,0) has no system error. A URL without a host gives the
// same text as a host that cannot be found.
TEST_F(HttpTags, FailuresStoreTheirTextWithLocationAndError) {
    struct SCase {
        std::string url;
        int code;
        std::string data;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(CLocalHttpServer::UnusedPort()) + "/";
    const SCase cases[] = {
        {"http://nohost.invalid/", -1, "ドメインが見つからないか、不正なURLです(111,0)"},
        {"http:///nohost", -1, "ドメインが見つからないか、不正なURLです(111,0)"},
        {refused, -2, "サーバとの通信に失敗しました(289,111)"},
    };
    for (const SCase& c : cases) {
        CHttpTagRunner runner;
        runner.Run(Tag("httpget", {{"url", c.url}, {"varname_code", "t.code"}, {"varname_data", "t.data"}}));
        EXPECT_EQ(runner.host.variables.GetInt("t.code"), c.code) << c.url;
        EXPECT_EQ(runner.host.variables.GetString("t.data"), c.data) << c.url;
        // The action is performed after a failure too, so the script continues either way.
        EXPECT_EQ(runner.host.actions.size(), 1u) << c.url;
    }
    // The reply breaks off inside a header name, which counts as a receive failure.
    CLocalHttpServer early([](const SHttpTestRequest&) { return SHttpTestReply{"HTTP/1.1 200 OK\r\nContent"}; });
    CHttpTagRunner runner;
    runner.Run(Tag("httpget", {{"url", early.Url("/")}, {"varname_code", "t.code"}, {"varname_data", "t.data"}}));
    EXPECT_EQ(runner.host.variables.GetInt("t.code"), -3);
    EXPECT_EQ(runner.host.variables.GetString("t.data"), "サーバからの受信に失敗しました(160,0)");
}

TEST_F(HttpTags, PostSendsFormTextAndLogsKeysWithoutValue) {
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(200, "ok"); });
    CLogCapture log;
    CHttpTagRunner runner;
    // key1 has neither a value nor a file. It is logged and skipped, and key2 is still sent,
    // unlike the header list of httpget, which ends at its first gap.
    runner.Run(Tag("httppost", {{"url", server.Url("/form")},
                                {"key0", "a"},
                                {"value0", "b"},
                                {"key1", "lonely"},
                                {"key2", "c"},
                                {"value2", "d e"}}));
    const SHttpTestRequest request = server.Requests().at(0);
    EXPECT_EQ(request.head.rfind("POST /form HTTP/1.1\r\n", 0), 0u);
    // "a=b&c=d e" is 9 bytes long: the space is sent as it is, although the content type announces
    // form encoding.
    EXPECT_NE(request.head.find("\r\nContent-Length: 9\r\n"), std::string::npos) << request.head;
    EXPECT_NE(request.head.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
    EXPECT_EQ(request.body, "a=b&c=d e");
    EXPECT_TRUE(log.Has(0,
                        "test.iet(7): httppostタグ key1パラメータに対応する value1パラメータまたは "
                        "file1パラメータがありません。"));
}

TEST_F(HttpTags, PostWithAFileSendsEveryPartAsMultipart) {
    const std::filesystem::path file = m_dir.Path() / "up.bin";
    // The explicit length of 12 keeps the zero byte. The line break followed by two dashes
    // resembles the start of a boundary and must pass through unchanged.
    const std::string bytes("bin\0ary\r\n--x", 12);
    std::ofstream(file, std::ios::binary) << bytes;
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(200, "ok"); });
    CLogCapture log;
    CHttpTagRunner runner;
    // One usable file is enough to send all parts as multipart, including the plain values before
    // and after it. The missing file1 is logged and its part left out.
    runner.Run(Tag("httppost", {{"url", server.Url("/up")},
                                {"key0", "a"},
                                {"value0", "b"},
                                {"key1", "missing"},
                                {"file1", "no\\such.file"},
                                {"key2", "f"},
                                {"file2", file.string()},
                                {"key3", "c"},
                                {"value3", "d"}}));
    const SHttpTestRequest request = server.Requests().at(0);
    const std::string boundary = BoundaryOf(request.head);
    ASSERT_FALSE(boundary.empty()) << request.head;
    // The filename is the path exactly as the tag gave it, and the file part has no Content-Type
    // line.
    const std::string expected =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nb\r\n" + "--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + file.string() + "\"\r\n\r\n" + bytes + "\r\n" +
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\nd\r\n" + "--" + boundary + "--\r\n";
    EXPECT_EQ(request.body, expected);
    EXPECT_TRUE(log.Has(0, "test.iet(7): httppostタグ file1パラメータで指定されたファイルが見つかりません。"));
}

TEST_F(HttpTags, CancelDropsTheRequestSoTheNextOneRuns) {
    CLocalHttpServer server([](const SHttpTestRequest& r) {
        // Promises 10 bytes and delivers two, so the request is still unfinished when it is
        // cancelled.
        if (r.target == "/slow") return SHttpTestReply{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nla", true};
        return SizedReply(200, "second");
    });
    CHttpTagRunner runner;
    CScriptBlock slow = Tag("httpget", {{"url", server.Url("/slow")}, {"varname_code", "t.slow"}});
    // The handler is called directly, because after Run the other tests already find their results
    // stored. Here the request has to be caught while it is running.
    runner.tags.at("httpget")(slow, false);
    EXPECT_TRUE(runner.http.IsRunning());
    // Starting a request sets the cancel variable to 0.
    EXPECT_EQ(runner.host.variables.GetInt("s.http.cancel"), 0);
    for (int frame = 0; frame < 20; ++frame) EXPECT_FALSE(runner.http.Update());
    // The script cancels by setting this variable. The next Update sees it, drops the request and
    // returns true to report that nothing is running.
    runner.host.variables.SetInt("s.http.cancel", 1);
    EXPECT_TRUE(runner.http.Update());
    EXPECT_FALSE(runner.http.IsRunning());

    runner.Run(Tag("httpget", {{"url", server.Url("/fast")}, {"varname_code", "t.code"}, {"varname_data", "t.data"}}));
    EXPECT_EQ(runner.host.variables.GetString("t.data"), "second");
    // The earlier 1 was cleared when the second request started; left in place, it would have
    // cancelled that one as well.
    EXPECT_EQ(runner.host.variables.GetInt("s.http.cancel"), 0);
    // The cancelled request never stores anything nor runs its action.
    EXPECT_EQ(runner.host.variables.Find("t.slow"), nullptr);
    // The single action belongs to the second request.
    EXPECT_EQ(runner.host.actions.size(), 1u);
}

TEST_F(HttpTags, FilenameWritesTheBodyIntoTheSaveDirectory) {
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(200, "file body"); });
    CHttpTagRunner runner;
    // The backslash works as a directory separator, and the directory sub, which does not exist
    // yet, is created on the way.
    runner.Run(Tag("httpget", {{"url", server.Url("/")},
                               {"filename", "sub\\got.txt"},
                               {"varname_code", "t.code"},
                               {"varname_data", "t.data"}}));
    EXPECT_EQ(runner.host.variables.GetInt("t.code"), 200);
    // With a filename the body goes to the file alone, so the data variable ends up empty.
    EXPECT_EQ(runner.host.variables.GetString("t.data"), "");
    EXPECT_EQ(ReadText(m_dir.Path() / "sub" / "got.txt"), "file body");

    // A name leaving the save directory is refused before any request.
    runner.Run(Tag("httpget", {{"url", server.Url("/")}, {"filename", "..\\out.txt"}, {"varname_code", "t.code"}}));
    EXPECT_EQ(runner.host.variables.GetInt("t.code"), -1);
    // Still the one request from the first run: the refused name stored -1 without reaching the
    // server.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpTags, ASecondRequestWhileOneRunsChangesNothing) {
    CLocalHttpServer server([](const SHttpTestRequest&) { return SHttpTestReply{"", true}; });
    CHttpTagRunner runner;
    // Start returns false when the request was accepted and true when another one is still
    // running.
    EXPECT_FALSE(runner.http.Start(Tag("httpget", {{"url", server.Url("/a")}}), false));
    EXPECT_TRUE(runner.http.Start(Tag("httpget", {{"url", server.Url("/b")}}), false));
    // Drops the running request without waiting for a reply.
    runner.http.Reset();
    EXPECT_FALSE(runner.http.IsRunning());
}

}  // namespace
