/*
 * Checks how URL text is split into scheme, host, port and request path, and how it is put back
 * together with escapes. ParseHttpUrl fills the SHttpUrl passed to it and returns something that
 * tests true when the text is refused.
 */
#include "net/http_url.h"

#include <gtest/gtest.h>

namespace {

using velmora::ParseHttpUrl;
using velmora::SHttpUrl;

struct SUrlCase {
    const char* text;
    bool secure;
    const char* host;
    int port;
    const char* requestPath;
};

TEST(HttpUrl, SplitsAndNormalises) {
    // Port 0 means that the text named none. A ".." above the root is dropped, so /../../x becomes
    // /x, while a trailing ".." leaves its directory with a slash: /a/b/.. becomes /a/.
    const SUrlCase cases[] = {
        {"http://example.com/a/./b/../c?x=1", false, "example.com", 0, "/a/c?x=1"},
        {"http://example.com/dir/", false, "example.com", 0, "/dir/"},
        {"http://example.com/a/b/..", false, "example.com", 0, "/a/"},
        {"http://example.com/../../x", false, "example.com", 0, "/x"},
        {"example.com:8080/p", false, "example.com", 8080, "/p"},
        // No path after the host: "/".
        {"http://example.com", false, "example.com", 0, "/"},
        {"http://example.com?q=1", false, "example.com", 0, "/?q=1"},
        {"HTTPS://secure.example/x", true, "secure.example", 0, "/x"},
        // Other schemes are spoken as plain HTTP.
        {"ftp://example.com/f", false, "example.com", 0, "/f"},
        {"http://127.0.0.1:65535/", false, "127.0.0.1", 65535, "/"},
    };
    for (const SUrlCase& c : cases) {
        SHttpUrl url;
        ASSERT_FALSE(ParseHttpUrl(c.text, url)) << c.text;
        EXPECT_EQ(url.secure, c.secure) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.RequestPath(), c.requestPath) << c.text;
    }
}

TEST(HttpUrl, RefusesUrlsWithoutAUsableHost) {
    // Ports must lie between 1 and 65535, so 0 and 65536 are refused, as is a colon with no number
    // after it.
    for (const char* text : {"", "http://", "http:///path", "http://host:0/", "http://host:65536/", "http://host:x/",
                             "http://user@host/", "http://[::1]/", "http://host:/"}) {
        SHttpUrl url;
        EXPECT_TRUE(ParseHttpUrl(text, url)) << text;
    }
}

TEST(HttpUrl, TextEscapesBytesThatCannotStandInARequestLine) {
    SHttpUrl url;
    ASSERT_FALSE(ParseHttpUrl("http://h:81/a b/\x82\xa0#?q=1 2", url));
    // The # is escaped as part of the path, and the ? after it still starts the query.
    EXPECT_EQ(velmora::HttpUrlText(url), "http://h:81/a%20b/%82%A0%23?q=1%202");
}

}  // namespace
