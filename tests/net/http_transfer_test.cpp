// The transport against a server on 127.0.0.1: request text, bodies,
// redirects, output files and the failure table.
#include "net/http_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "net/http_test_util.h"
#include "support/file_bytes.h"
#include "support/local_http_server.h"
#include "support/local_tls_server.h"
#include "support/temp_dir.h"

namespace {

using namespace velmora;
using namespace velmora::test;

// Clears the proxy variables before each test, so requests go straight to the local server.
class HttpTransfer : public ::testing::Test {
protected:
    void SetUp() override { NoProxies(); }
};

// Checks the head as the server received it. The path /a/./b/../c has to arrive as /a/c with its
// query intact, and the Host line has to carry the server's port.
TEST_F(HttpTransfer, SendsTheRequestTextAndReadsASizedBody) {
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(200, "hello"); });
    SHttpRequest request;
    request.url = UrlOf(server.Url("/a/./b/../c?x=1"));
    // Given in reverse order, so that the name order checked below cannot come from the order of
    // insertion.
    request.headers = {{"B-Key", "2"}, {"A-Key", "1"}};
    SHttpResult result = Fetch(request);
    ASSERT_FALSE(result.failure.Failed()) << result.failure.location;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "hello");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string head = server.Requests()[0].head;
    const std::string start = "GET /a/c?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    // Finding the text at position 0 makes this a prefix test: nothing may precede the request
    // line, and Host has to follow it directly.
    EXPECT_EQ(head.rfind(start, 0), 0u) << head;
    for (const char* line : {"\r\nUser-Agent: CHttpSocket/1.0 (Windows) Velmora Framework\r\n",
                             "\r\nConnection: Keep-Alive\r\n", "\r\nCache-Control: no-cache\r\n"})
        EXPECT_NE(head.find(line), std::string::npos) << line << " missing in " << head;
    EXPECT_EQ(head.find("Accept:"), std::string::npos) << head;
    // Extra headers come after the usual ones, in name order.
    const size_t a = head.find("\r\nA-Key: 1\r\n"), b = head.find("\r\nB-Key: 2\r\n");
    // Both positions must exist before they are compared, because npos is the largest size_t and
    // would make the order checks meaningless.
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(head.find("Cache-Control"), a);
    EXPECT_LT(a, b);
}

TEST_F(HttpTransfer, AGameUserAgentReplacesTheDefaultAndHeadersCannotBreakLines) {
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(200, ""); });
    SHttpRequest request;
    request.url = UrlOf(server.Url("/"));
    // The second value tries to start a header line of its own. The check below wants the word
    // gone from the whole head, so dropping just the CR and LF and sending the rest would not
    // pass.
    request.headers = {{"User-Agent", "MyGame/2"}, {"X-Bad", "a\r\nInjected: 1"}};
    ASSERT_FALSE(Fetch(request).failure.Failed());
    const std::string head = server.Requests().at(0).head;
    EXPECT_NE(head.find("\r\nUser-Agent: MyGame/2\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("CHttpSocket"), std::string::npos) << head;
    EXPECT_EQ(head.find("Injected"), std::string::npos) << head;
}

// Covers the ways a reply can mark the end of its body: chunks with or without a trailer, a
// Content-Length, and a 204, which has neither and still ends cleanly. A 404 counts as a completed
// request, with its status and body handed over and no failure set.
TEST_F(HttpTransfer, ReadsBodiesOfEveryFraming) {
    struct SCase {
        const char* label;
        std::string reply;
        int status;
        std::string body;
    };
    // Chunk sizes exclude their line ends: "5" announces hello, "3" announces abc, and the zero
    // chunk ends the body, giving "helloabc". The last case wants folded and repeated headers to
    // leave the two-byte body alone.
    const SCase cases[] = {
        {"chunked 5 and 3", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n",
         200, "helloabc"},
        {"chunked with trailer", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-T: 1\r\n\r\n",
         200, "ab"},
        {"empty sized body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 200, ""},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", 204, ""},
        {"error status is no failure", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 404, "gone"},
        {"continued and repeated headers",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-A: 1\r\n\tmore\r\nX-A: 2\r\n\r\nok", 200, "ok"},
    };
    for (const SCase& c : cases) {
        // The reply goes out exactly as written in the table. The handler refers to the current
        // case, which outlives the server made in the same round.
        CLocalHttpServer server([&](const SHttpTestRequest&) { return SHttpTestReply{c.reply}; });
        SHttpRequest request;
        request.url = UrlOf(server.Url("/"));
        SHttpResult result = Fetch(request);
        ASSERT_FALSE(result.failure.Failed()) << c.label << ": " << result.failure.location;
        EXPECT_EQ(result.status, c.status) << c.label;
        EXPECT_EQ(result.body, c.body) << c.label;
    }
}

// Pins the code and location pair of each receive fault. Other code shows these numbers to the
// player as text, so a changed location changes visible messages.
TEST_F(HttpTransfer, MapsEachFaultToItsFailureLocation) {
    struct SCase {
        const char* label;
        std::string reply;
        size_t memoryLimit;
        int code;
        int location;
    };
    // The limit of 1000 keeps the memory check out of the way in the framing cases. The last two
    // send "hello world", 11 bytes or b in hex, against a limit of 10. A sized body and a chunked
    // one report different locations, 349 and 442, for the same excess. Closing early gives 160
    // whether the head, a sized body or a chunk was cut off.
    const SCase cases[] = {
        {"closed half-way", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..", 1000, -3, 160},
        {"chunked closed half-way", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nabc", 1000, -3, 160},
        {"closed before answering", "", 1000, -3, 160},
        {"neither length nor chunked", "HTTP/1.1 200 OK\r\n\r\nbody", 1000, -3, 328},
        {"other transfer encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nbody", 1000, -3, 319},
        {"empty header name", "HTTP/1.1 200 OK\r\n: x\r\nContent-Length: 0\r\n\r\n", 1000, -3, 251},
        {"status line without CR", "HTTP/1.1 200 OK\nContent-Length: 0\r\n\r\n", 1000, -3, 231},
        {"header line without CR", "HTTP/1.1 200 OK\r\nContent-Length: 0\n\r\n", 1000, -3, 265},
        {"sized body over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", 10, -3, 349},
        {"chunked body over the limit",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nb\r\nhello world\r\n0\r\n\r\n", 10, -3, 442},
    };
    for (const SCase& c : cases) {
        CLocalHttpServer server([&](const SHttpTestRequest&) { return SHttpTestReply{c.reply}; });
        SHttpRequest request;
        request.url = UrlOf(server.Url("/"));
        request.memoryLimit = c.memoryLimit;
        SHttpResult result = Fetch(request);
        EXPECT_EQ(result.failure.code, c.code) << c.label;
        EXPECT_EQ(result.failure.location, c.location) << c.label;
    }
}

// Separates a host that cannot be found, code -1, from one that is found but cannot be talked to,
// code -2. The request object is reused, and only its URL changes between the steps.
TEST_F(HttpTransfer, FailsToReachServersWithTheStartAndSendCodes) {
    SHttpRequest request;
    request.url = UrlOf("http://nohost.invalid/");
    SHttpResult result = Fetch(request);
    EXPECT_EQ(result.failure.code, -1);
    EXPECT_EQ(result.failure.location, 111);

    request.url = UrlOf("http://127.0.0.1:" + std::to_string(CLocalHttpServer::UnusedPort()) + "/");
    result = Fetch(request);
    EXPECT_EQ(result.failure.code, -2);
    EXPECT_EQ(result.failure.location, 289);
    // This 111 is the Linux error number for a refused connection. It has nothing to do with the
    // 111 expected as a location above.
    EXPECT_EQ(result.failure.systemError, 111);  // ECONNREFUSED
    EXPECT_TRUE(result.failure.IsConnectionFailure());

    // A server that does not speak TLS fails the handshake.
    CLocalHttpServer plain([](const SHttpTestRequest&) { return SizedReply(200, "plain"); });
    // The port is open, so the connection itself succeeds and the handshake is what fails. It
    // reports the same code and location as a refused connection.
    request.url = UrlOf("https://127.0.0.1:" + std::to_string(plain.Port()) + "/");
    result = Fetch(request);
    EXPECT_EQ(result.failure.code, -2);
    EXPECT_EQ(result.failure.location, 289);
}

// Two independent certificates are written to files, and the server presents the one from tls.
// Only a request naming that file as its caFile may get the page; the others must fail with code
// -2 and an empty body.
TEST_F(HttpTransfer, TrustsASelfSignedServerOnlyThroughTheCaFile) {
    CTempDir dir("velmora_https_");
    CLocalTls tls, stranger;
    const std::string trusted = (dir.Path() / "trusted.pem").string();
    const std::string other = (dir.Path() / "other.pem").string();
    // WriteCertificate returns something that tests true on an error, hence the negated check.
    ASSERT_FALSE(tls.WriteCertificate(trusted));
    ASSERT_FALSE(stranger.WriteCertificate(other));
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(200, "secret page"); }, tls.Transport());
    struct SCase {
        const char* label;
        std::string caFile;
        bool fails;
    };
    // The accepted case runs first, so the refusals after it also show that trust given to one
    // request does not carry over to the next.
    const SCase cases[] = {
        {"the server's certificate", trusted, false},
        {"the system's certificates only", "", true},
        {"another certificate", other, true},
        {"a missing file", (dir.Path() / "none.pem").string(), true},
    };
    for (const SCase& c : cases) {
        SHttpRequest request;
        request.url = UrlOf(server.Url("/page"));
        request.caFile = c.caFile;
        SHttpResult result = Fetch(request);
        EXPECT_EQ(result.failure.Failed(), c.fails) << c.label;
        if (c.fails) {
            EXPECT_EQ(result.failure.code, -2) << c.label;
            EXPECT_EQ(result.body, "") << c.label;
        } else {
            EXPECT_EQ(result.status, 200) << c.label;
            EXPECT_EQ(result.body, "secret page") << c.label;
        }
    }
    // The page was served once: over the one trusted connection.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/page");
}

// A GET is followed through 302, 301, 303 and 307 to its end, while a 308, or a redirect answering
// a POST, is handed back as the result.
TEST_F(HttpTransfer, FollowsRedirectsOfGetsOnly) {
    CLocalHttpServer server([](const SHttpTestRequest& r) {
        if (r.target == "/r1") return SizedReply(302, "moved", "Location: /r2\r\n");
        if (r.target == "/r2") return SizedReply(301, "", "Location: /r3?q=1\r\n");
        if (r.target == "/r3?q=1") return SizedReply(303, "", "Location: /r4\r\n");
        if (r.target == "/r4") return SizedReply(307, "", "Location: /end\r\n");
        if (r.target == "/p308") return SizedReply(308, "stay", "Location: /end\r\n");
        return SizedReply(200, "arrived");
    });
    SHttpRequest request;
    request.url = UrlOf(server.Url("/r1"));
    SHttpResult result = Fetch(request);
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "arrived");
    // Five requests: /r1, /r2, /r3?q=1, /r4 and /end. The first redirect has a body, "moved",
    // which must not show up in the final one.
    EXPECT_EQ(server.Requests().size(), 5u);
    EXPECT_EQ(server.Requests().back().head.rfind("GET /end HTTP/1.1\r\n", 0), 0u);

    request.url = UrlOf(server.Url("/p308"));
    result = Fetch(request);
    EXPECT_EQ(result.status, 308);
    EXPECT_EQ(result.body, "stay");

    request.url = UrlOf(server.Url("/r1"));
    // The URL is the same as in the first step, so the method alone decides that the 302 is now
    // returned with its own body.
    request.post = true;
    request.body = "a=b";
    result = Fetch(request);
    EXPECT_EQ(result.status, 302);
    EXPECT_EQ(result.body, "moved");
    EXPECT_EQ(server.Requests().back().body, "a=b");
}

TEST_F(HttpTransfer, StopsFollowingARedirectLoop) {
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(302, "again", "Location: /loop\r\n"); });
    SHttpRequest request;
    request.url = UrlOf(server.Url("/loop"));
    SHttpResult result = Fetch(request);
    EXPECT_EQ(result.status, 302);
    EXPECT_EQ(result.body, "again");
    // The first request plus one for each redirect followed. Once the limit is used up, the last
    // 302 comes back with its status and body.
    EXPECT_EQ(server.Requests().size(), static_cast<size_t>(CHttpTransfer::kMaxRedirects) + 1);
}

TEST_F(HttpTransfer, WritesTheOutputFileOnlyWhenTheBodyIsComplete) {
    CTempDir dir("velmora_http_");
    const std::filesystem::path file = dir.Path() / "out.dat";
    // The handler captures this string by reference, so assigning to it changes what the next
    // Fetch receives.
    std::string reply;
    CLocalHttpServer server([&](const SHttpTestRequest&) { return SHttpTestReply{reply}; });
    SHttpRequest request;
    request.url = UrlOf(server.Url("/"));
    request.outputPath = file.string();
    // Bodies written to a file are not held to the memory limit.
    request.memoryLimit = 1;

    reply = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nnew data";
    SHttpResult result = Fetch(request);
    ASSERT_FALSE(result.failure.Failed());
    // The eight bytes went to the file, so the result carries no body, and the memory limit of 1
    // did not stop them.
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(ReadText(file), "new data");

    // Six of the 100 promised bytes arrive. The transfer fails and the file keeps the content of
    // the previous download.
    reply = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nbroken";
    EXPECT_EQ(Fetch(request).failure.location, 160);
    EXPECT_EQ(ReadText(file), "new data");

    // An empty body is still a complete one: it replaces the old content with an empty file
    // instead of being skipped.
    reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    ASSERT_FALSE(Fetch(request).failure.Failed());
    EXPECT_EQ(ReadText(file), "");
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(HttpTransfer, AnErrorStatusCanBeRefusedForTheOutputFile) {
    CTempDir dir("velmora_http_");
    const std::filesystem::path file = dir.Path() / "save.dat";
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // request starts.
    std::ofstream(file) << "old";
    CLocalHttpServer server([](const SHttpTestRequest&) { return SizedReply(500, "error page"); });
    SHttpRequest request;
    request.url = UrlOf(server.Url("/"));
    request.outputPath = file.string();
    // Turns the 500, which would otherwise be a normal result, into a failure with code -3. The
    // error page therefore never replaces the existing file.
    request.acceptErrorStatus = false;
    EXPECT_EQ(Fetch(request).failure.code, -3);
    EXPECT_EQ(ReadText(file), "old");
}

}  // namespace
