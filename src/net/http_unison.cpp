/*
 * Synchronises one save file with a server by comparing modification times. RunUnison first asks
 * for the server's time, then downloads if that is later than the local one, uploads if it is
 * earlier, and transfers nothing if both are equal. Every request goes through Exchange, which
 * blocks until its transfer is over, and the replies are split by ParseUnisonReply. An error text
 * travels back as the return value of the inner lambda, where an empty string stands for success;
 * a non-empty one is logged and stored in s.result.
 */
#include "net/http_unison.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "base/log.h"
#include "net/http_form.h"
#include "net/velmora_http.h"
#include "save/save_file.h"
#include "script/text_functions.h"

namespace velmora {

namespace {

// These texts are UTF-8 and pass through FromUtf8 before a script sees them.
constexpr const char* kConnectFailed = "サーバへの接続に失敗しました";
constexpr const char* kTransferFailed = "サーバとの通信中に問題が発生しました";
constexpr const char* kBadInfoReply = "情報取得中にサーバが不正な応答を返しました";
constexpr const char* kBadUploadReply = "アップロード中にサーバが不正な応答を返しました";
constexpr const char* kCannotOpen = "指定されたファイルが開けません";

// Last-write time of a file as Unix time; 0 when it cannot be read.
int64_t FileTime(const std::string& path) {
    // A missing file yields 0 and so counts as older than any positive server time, which leads to
    // a download.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return 0;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return 0;
    // The file clock may have a different epoch, so the time is converted to the system clock
    // before seconds are taken; fractions of a second are cut off.
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// Returns true on failure. A path that is empty or not a regular file counts as one, and so does a
// read error part way, in which case bytes holds what was read up to then.
bool ReadSaveDirectoryFile(const std::string& path, std::string& bytes) {
    std::vector<uint8_t> data;
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return true;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return true;
    bytes.clear();
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart and has
    // to be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed;
}

// Runs one request to its end. The failure text, or null.
const char* Exchange(SHttpRequest request, SHttpResult& result, const IHttpHost& host) {
    request.timeoutMs = kUnisonTimeoutMs;
    request.memoryLimit = host.MemoryLimit();
    request.caFile = host.CaFile();
    // A download must be answered with 2xx, or an error page would replace the save file. Replies
    // kept in memory are accepted with any status, so that their text can still be parsed.
    request.acceptErrorStatus = request.outputPath.empty();
    CHttpTransfer transfer(std::move(request));
    // Start returns true on failure; the loop is then skipped and Result already holds the reason.
    if (!transfer.Start()) {
        while (!transfer.Poll()) transfer.Wait(1);
    }
    result = transfer.Result();
    if (!result.failure.Failed()) return nullptr;
    return result.failure.IsConnectionFailure() ? kConnectFailed : kTransferFailed;
}

}  // namespace

// "OK,1700000000,x" gives "OK" and "1700000000"; what follows the second comma is dropped. Without
// a comma the whole body becomes the first field and hasSecond stays false, which distinguishes
// "OK" from "OK,".
SUnisonReply ParseUnisonReply(std::string_view body) {
    SUnisonReply reply;
    size_t comma = body.find(',');
    reply.first = body.substr(0, comma);
    if (comma == std::string_view::npos) return reply;
    std::string_view rest = body.substr(comma + 1);
    reply.second = rest.substr(0, rest.find(','));
    reply.hasSecond = true;
    return reply;
}

// Stops at the first character that is not a digit: "-12x" gives -12, and text without leading
// digits gives 0.
int64_t UnisonTime(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Eighteen digits cannot overflow.
    for (size_t digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 18; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

void CVelmoraHttp::RunUnison(const CScriptBlock& block) {
    const std::string file(block.Get("file"));
    const std::string filename(NameAfterBackslash(file));
    const std::string server(block.Get("server"));
    // Shared by the info and down requests. It begins with "&" because it is appended after
    // "?mode=...".
    const std::string query = "&appname=" + UrlEncode(block.Get("appname")) + "&id=" + UrlEncode(block.Get("id")) +
                              "&pass=" + UrlEncode(block.Get("pass")) + "&filename=" + UrlEncode(filename);
    const std::string path = SaveFilePath(file);

    // Texts of the server stand as they came; the engine's own are turned
    // into the script encoding.
    auto own = [this](const char* text) { return text ? m_host->FromUtf8(text) : std::string(); };
    // Returns the text to report, or an empty string when the exchange succeeded or nothing had to
    // be transferred.
    auto run = [&]() -> std::string {
        SHttpRequest info;
        if (ParseHttpUrl(server + "?mode=info" + query, info.url)) return own(kConnectFailed);
        SHttpResult result;
        if (const char* failed = Exchange(info, result, *m_host)) return own(failed);
        SUnisonReply reply = ParseUnisonReply(result.body);
        // "NG,text" is a refusal by the server, and its text is returned without conversion.
        if (reply.first == "NG" && reply.hasSecond) return reply.second;
        if (reply.first != "OK" || !reply.hasSecond) return own(kBadInfoReply);
        const int64_t serverTime = UnisonTime(reply.second);
        const int64_t localTime = FileTime(path);
        if (localTime < serverTime) {
            SHttpRequest down;
            if (ParseHttpUrl(server + "?mode=down" + query, down.url)) return own(kConnectFailed);
            down.outputPath = path;
            // A name outside the save directory is never written.
            if (path.empty()) return own(kTransferFailed);
            // Exchange returns null on success, which own turns into the empty string.
            return own(Exchange(down, result, *m_host));
        }
        if (localTime > serverTime) {
            // The part's own Content-Type line is joined to its header text, so both end up in the
            // head of the same part.
            SMultipartPart filePart{FileDataHeader("file", filename) + "\r\nContent-Type: application/octet-stream",
                                    {}};
            if (ReadSaveDirectoryFile(path, filePart.data)) return own(kCannotOpen);
            std::vector<SMultipartPart> parts = {
                {FormDataHeader("mode"), "up"},
                {FormDataHeader("appname"), std::string(block.Get("appname"))},
                {FormDataHeader("id"), std::string(block.Get("id"))},
                {FormDataHeader("pass"), std::string(block.Get("pass"))},
                {FormDataHeader("filename"), filename},
                {FormDataHeader("filetime"), std::to_string(localTime)},
            };
            parts.push_back(std::move(filePart));
            SHttpRequest up;
            if (ParseHttpUrl(server, up.url)) return own(kConnectFailed);
            up.post = true;
            // The boundary is computed from the finished list of parts, and the same value must go
            // into both the Content-Type header and the body, or the server could not split the
            // parts.
            const std::string boundary = MultipartBoundary(parts, static_cast<int64_t>(std::time(nullptr)));
            up.headers["Content-Type"] = MultipartContentType(boundary);
            up.body = MultipartBody(parts, boundary);
            if (const char* failed = Exchange(up, result, *m_host)) return own(failed);
            reply = ParseUnisonReply(result.body);
            if (reply.first == "NG" && reply.hasSecond) return reply.second;
            // Unlike the info reply, an upload reply needs no second field, so a bare "OK" is
            // enough.
            if (reply.first != "OK") return own(kBadUploadReply);
        }
        return {};
    };
    // On success s.result is left as it was. The variable receives the text in the script
    // encoding, while the log gets UTF-8.
    std::string text = run();
    if (text.empty()) return;
    Log(1, "%s[%s] %s", m_host->Where(block).c_str(), m_host->ToUtf8(block.name).c_str(), m_host->ToUtf8(text).c_str());
    m_host->Variables().SetString("s.result", text);
}

}  // namespace velmora
