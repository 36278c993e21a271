// Runs HTTP client code against the local test server until it is done.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "net/http_transfer.h"

namespace velmora::test {

inline SHttpResult Fetch(SHttpRequest request) {
    CHttpTransfer transfer(std::move(request));
    if (transfer.Start()) return transfer.Result();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!transfer.Poll()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "request never ended";
            break;
        }
        transfer.Wait(10);
    }
    return transfer.Result();
}

inline SHttpUrl UrlOf(const std::string& text) {
    SHttpUrl url;
    EXPECT_FALSE(ParseHttpUrl(text, url)) << text;
    return url;
}

// Proxies of the environment would take requests to 127.0.0.1 elsewhere.
inline void NoProxies() {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::unsetenv(name);
}

}  // namespace velmora::test
