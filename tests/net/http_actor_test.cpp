/*
 * Drives the request parser and response writer of CHttpActor by hand, with no network involved.
 * Received bytes go in through OnReceive, the OnGet and OnPost overrides turn each parsed request
 * into one line of text, and SendResponse leaves its answer in Output(), where a test reads it.
 * One table pairs pieces of input with the expected lines and with whether the actor asks to
 * close. The other tests cut a single stream at each position and compare a response with its
 * exact text.
 */
#include "net/http_actor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::CHttpActor;

// Records the requests it parses; socket -1 is never touched.
class CRecordingActor : public CHttpActor {
public:
    CRecordingActor() : CHttpActor(-1, "127.0.0.1") {}
    std::vector<std::string> requests;

protected:
    void OnGet(const std::string& uri) override {
        requests.push_back("GET " + uri + Headers());
        SendResponse("ok");
    }
    // The brackets make an empty body visible as "[]", and copying the view by its length keeps
    // zero bytes inside a body.
    void OnPost(const std::string& uri, std::string_view body) override {
        requests.push_back("POST " + uri + " [" + std::string(body) + "]" + Headers());
    }

private:
    // Looks names up in lower case and in a fixed order, so x-a comes before host however the
    // request ordered or spelled them. An absent header adds nothing.
    std::string Headers() const {
        std::string out;
        for (const char* name : {"x-a", "host"})
            if (const std::string* value = Header(name)) out += std::string(" ") + name + "=" + *value;
        return out;
    }
};

// Feeds pieces; true when the actor asked to close.
bool Feed(CRecordingActor& actor, const std::vector<std::string>& pieces) {
    // Stops at the first request to close, so later pieces are never delivered.
    for (const std::string& piece : pieces)
        if (actor.OnReceive(piece)) return true;
    return false;
}

struct SParseCase {
    const char* name;
    std::vector<std::string> pieces;
    std::vector<std::string> requests;
    bool closes;
};

TEST(HttpActor, ParsesRequestsInPieces) {
    const std::string big(size_t{2} << 20, 'x');
    // Strings holding a zero byte are built with an explicit length, because a plain literal would
    // end at that byte: "POST /p [a\0b]" counts 13 characters. The case over 1 MiB sends only a
    // head announcing 2097152 bytes, so the actor has to refuse it from Content-Length alone,
    // before any body arrives.
    const SParseCase cases[] = {
        {"plain get", {"GET /var/a HTTP/1.1\r\nHost: h\r\n\r\n"}, {"GET /var/a host=h"}, false},
        {"lower-case method", {"get /x HTTP/1.1\r\n\r\n"}, {"GET /x"}, false},
        {"pipelined", {"GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n"}, {"GET /a", "GET /b"}, false},
        {"split everywhere", {"GE", "T /a HT", "TP/1.1\r", "\nX-", "A: 1\r\n", "\r", "\n"}, {"GET /a x-a=1"}, false},
        {"folded header", {"GET /a HTTP/1.1\r\nX-A: one\r\n \t two\r\n\r\n"}, {"GET /a x-a=onetwo"}, false},
        {"header name case and blanks", {"GET /a HTTP/1.1\r\nX-a:\t  v\r\n\r\n"}, {"GET /a x-a=v"}, false},
        {"post body split, next request after it",
         {"POST /lua/f HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", "cdeGET /n HTTP/1.1\r\n\r\n"},
         {"POST /lua/f [abcde]", "GET /n"},
         false},
        {"post with zero length", {"POST /p HTTP/1.1\r\ncontent-length: 0\r\n\r\n"}, {"POST /p []"}, false},
        {"post body with a zero byte",
         {"POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\n" + std::string("a\0b", 3)},
         {std::string("POST /p [a\0b]", 13)},
         false},
        {"post without length", {"POST /p HTTP/1.1\r\n\r\n"}, {}, true},
        {"post with a bad length", {"POST /p HTTP/1.1\r\nContent-Length: 1x\r\n\r\n"}, {}, true},
        {"put", {"PUT / HTTP/1.1\r\n\r\n"}, {}, true},
        {"long method", {"DELETE / HTTP/1.1\r\n\r\n"}, {}, true},
        {"CR without LF after the version", {"GET / HTTP/1.1\rX"}, {}, true},
        {"CR without LF in a header", {"GET / HTTP/1.1\r\nA: b\rc\r\n\r\n"}, {}, true},
        {"answered, then a bad one", {"GET /a HTTP/1.1\r\n\r\nPUT /b HTTP/1.1\r\n\r\n"}, {"GET /a"}, true},
        {"body over 1 MiB", {"POST /p HTTP/1.1\r\nContent-Length: 2097152\r\n\r\n"}, {}, true},
        {"head over 64 KiB", {"GET /" + big.substr(0, 70000) + " HTTP/1.1\r\n\r\n"}, {}, true},
        {"many header lines over 64 KiB", {"GET / HTTP/1.1\r\n", std::string(70000, 'h')}, {}, true},
    };
    for (const SParseCase& c : cases) {
        // A fresh actor for each case, since an unfinished request would otherwise run into the
        // next one.
        CRecordingActor actor;
        EXPECT_EQ(Feed(actor, c.pieces), c.closes) << c.name;
        EXPECT_EQ(actor.requests, c.requests) << c.name;
    }
}

// Whatever the reads look like, the same requests come out.
TEST(HttpActor, AnyReadSplitGivesTheSameRequests) {
    const std::string stream =
        "GET /a HTTP/1.1\r\nX-A: 1\r\n\r\nPOST /b HTTP/1.1\r\nContent-Length: 4\r\nX-A: 2\r\n  3\r\n\r\nbodyGET /c "
        "HTTP/1.0\r\n\r\n";
    const std::vector<std::string> expected = {"GET /a x-a=1", "POST /b [body] x-a=23", "GET /c"};
    // Both ends are included, so an empty first piece and an empty second piece are tried too.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        CRecordingActor actor;
        EXPECT_FALSE(Feed(actor, {stream.substr(0, cut), stream.substr(cut)})) << cut;
        EXPECT_EQ(actor.requests, expected) << cut;
    }
    CRecordingActor bytewise;
    // The view points at the loop variable and is valid for this call only, so the actor must keep
    // its own copy of unfinished input.
    for (char c : stream) ASSERT_FALSE(bytewise.OnReceive(std::string_view(&c, 1)));
    EXPECT_EQ(bytewise.requests, expected);
}

TEST(HttpActor, ResponseCarriesLengthConnectionAndExtraHeaders) {
    CRecordingActor actor;
    // The false argument turns the Connection header into "close".
    actor.SendResponse("404 Not Found", "gone", false, {{"X-One", "1"}});
    ASSERT_EQ(actor.Output().size(), 1U);
    const std::string& out = actor.Output().front();
    ASSERT_TRUE(out.starts_with("HTTP/1.1 404 Not Found\r\nDate: ")) << out;
    // Marks the end of the Date line, the one part of the head that changes from run to run; the
    // rest is compared literally from here.
    const size_t date = out.find("\r\nConnection: ");
    ASSERT_NE(date, std::string::npos);
    // "Sun, 07 Jan 2026 9:05:03 GMT": weekday, padded day, month, year, time.
    const size_t start = out.find("Date: ") + 6;
    const std::string when = out.substr(start, date - start);
    // The size is tested first, so that index 3 is known to exist.
    EXPECT_TRUE(when.size() >= 24 && when.ends_with(" GMT") && when[3] == ',') << when;
    EXPECT_EQ(out.substr(date),
              "\r\nConnection: close\r\nContent-Type: text/html\r\nContent-Length: 4\r\nX-One: 1\r\n\r\ngone");
    // With the body alone, the status defaults to 200 OK and the connection is kept.
    actor.SendResponse("body");
    EXPECT_NE(actor.Output().back().find("\r\nConnection: Keep-Alive\r\n"), std::string::npos);
    EXPECT_TRUE(actor.Output().back().starts_with("HTTP/1.1 200 OK\r\n"));
}

}  // namespace
