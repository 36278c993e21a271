/*
 * Carries one HTTP request of a script tag from its parameters to the stored outcome. Start builds
 * the request and hands it to a CHttpTransfer, and Update polls that until it ends. Failures found
 * before the transfer exists and results that come from it both go through Finish, which writes
 * the tag's variables and performs its event action. A set m_transfer is what marks a request as
 * running, so each way out has to reset it.
 */
#include "net/velmora_http.h"

#include <ctime>
#include <vector>

#include "base/log.h"
#include "file/file.h"
#include "net/http_form.h"
#include "save/save_file.h"

namespace velmora {

namespace {

// The text before the failure location, by failure code.
const char* FailureText(int code) {
    switch (code) {
    case -1: return "ドメインが見つからないか、不正なURLです";
    case -2: return "サーバとの通信に失敗しました";
    default: return "サーバからの受信に失敗しました";
    }
}

// A plain file of the game read whole; true on failure.
bool ReadWholeFile(const std::string& name, std::string& bytes) {
    CFile file;
    if (file.Open(name)) return true;
    bytes.clear();
    char buffer[65536];
    for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return false;
}

}  // namespace

CVelmoraHttp::CVelmoraHttp() = default;
CVelmoraHttp::~CVelmoraHttp() = default;

void CVelmoraHttp::Attach(IHttpHost& host, const TagRegistrar& registrar) {
    m_host = &host;
    for (bool post : {false, true}) {
        registrar(post ? "httppost" : "httpget", [this, post](CScriptBlock& block, bool) {
            // The wait comes first because Start does nothing while a transfer exists. The cancel
            // flag is cleared only afterwards, so a cancel meant for the earlier request does not
            // drop this one at its first Update.
            m_host->WaitForRequest();
            m_host->Variables().SetInt("s.http.cancel", 0);
            (void)Start(block, post);
        });
    }
    registrar("unison", [this](CScriptBlock& block, bool) { RunUnison(block); });
}

std::string CVelmoraHttp::PostBody(const CScriptBlock& tag, std::map<std::string, std::string>& headers) {
    // Both kinds of body are built side by side, since a file may turn up only at the last index.
    // key0=a, value0=1, key1=b, value1=2 gives "a=1&b=2" and also two parts.
    std::string form;
    std::vector<SMultipartPart> parts;
    bool hasFile = false;
    for (int i = 0;; ++i) {
        const std::string index = std::to_string(i);
        const std::string keyName = "key" + index, valueName = "value" + index, fileName = "file" + index;
        // Indexes must run without a gap: with key0 and key2 alone, key2 is not reached.
        if (!tag.Has(keyName)) break;
        const std::string key(tag.Get(keyName));
        if (tag.Has(valueName)) {
            if (!form.empty()) form += '&';
            form += key + "=" + std::string(tag.Get(valueName));
            parts.push_back({FormDataHeader(key), std::string(tag.Get(valueName))});
        } else if (tag.Has(fileName)) {
            SMultipartPart part{FileDataHeader(key, NameAfterBackslash(tag.Get(fileName))), {}};
            if (ReadWholeFile(std::string(tag.Get(fileName)), part.data)) {
                Log(0, "%shttppostタグ %sパラメータで指定されたファイルが見つかりません。", m_host->Where(tag).c_str(),
                    fileName.c_str());
                // Only this part is dropped and hasFile keeps its value, so a form in which no
                // file could be read goes out url-encoded.
                continue;
            }
            parts.push_back(std::move(part));
            hasFile = true;
        } else {
            Log(0, "%shttppostタグ %sパラメータに対応する %sパラメータまたは %sパラメータがありません。",
                m_host->Where(tag).c_str(), keyName.c_str(), valueName.c_str(), fileName.c_str());
        }
    }
    if (!hasFile) {
        headers["Content-Type"] = "application/x-www-form-urlencoded";
        return form;
    }
    const std::string boundary = MultipartBoundary(parts, static_cast<int64_t>(std::time(nullptr)));
    headers["Content-Type"] = MultipartContentType(boundary);
    return MultipartBody(parts, boundary);
}

bool CVelmoraHttp::Start(const CScriptBlock& tag, bool post) {
    if (m_transfer) return true;
    m_tag = tag;
    SHttpRequest request;
    request.post = post;
    request.memoryLimit = m_host->MemoryLimit();
    request.caFile = m_host->CaFile();
    for (int i = 0;; ++i) {
        const std::string key = "header_key" + std::to_string(i), value = "header_value" + std::to_string(i);
        if (!tag.Has(key) || !tag.Has(value)) break;
        request.headers[std::string(tag.Get(key))] = std::string(tag.Get(value));
    }
    // Runs after the tag's own headers are stored, so the Content-Type that fits the body replaces
    // one given under the same name.
    if (post) request.body = PostBody(tag, request.headers);
    SHttpResult failed;
    failed.failure = {-1, kHttpLocationResolve, 0};
    if (tag.Has("filename")) {
        request.outputPath = SaveFilePath(tag.Get("filename"));
        if (request.outputPath.empty()) {
            Log(1, "%s[%s] filename: 保存できない場所です。", m_host->Where(tag).c_str(),
                m_host->ToUtf8(tag.name).c_str());
            // The script learns of the failure through the tag's variables; the false returned
            // here only says that no other request was running.
            Finish(failed);
            return false;
        }
    }
    if (ParseHttpUrl(tag.Get("url"), request.url)) {
        Finish(failed);
        return false;
    }
    m_transfer = std::make_unique<CHttpTransfer>(std::move(request));
    if (m_transfer->Start()) Finish(m_transfer->Result());
    return false;
}

bool CVelmoraHttp::Update() {
    if (!m_transfer) return true;
    if (m_host->Variables().GetInt("s.http.cancel") != 0) {
        // The abandoned request goes at once: no late result, and the next
        // request may start.
        m_transfer.reset();
        return true;
    }
    if (!m_transfer->Poll()) return false;
    Finish(m_transfer->Result());
    // Still false in the step that finishes: the next call finds no transfer and returns true,
    // unless the event action has started a new request.
    return false;
}

void CVelmoraHttp::Finish(const SHttpResult& result) {
    // A copy, because the event action below may start another request, which overwrites m_tag.
    const CScriptBlock tag = m_tag;
    CVelmoraVariables& variables = m_host->Variables();
    const SHttpFailure& failure = result.failure;
    const int code = failure.Failed() ? failure.code : result.status;
    std::string data = result.body;
    if (failure.Failed()) {
        // Code -2 at location 5 with system error 111 ends in "(5,111)" after the message for -2.
        data = m_host->FromUtf8(FailureText(failure.code)) + "(" + std::to_string(failure.location) + "," +
               std::to_string(failure.systemError) + ")";
    }
    // Everything needed from result has been read by now, as callers pass the transfer's own
    // Result(). Resetting before the event action lets that action start the next request.
    m_transfer.reset();
    if (tag.Has("varname_code")) variables.SetInt(tag.Get("varname_code"), code);
    if (tag.Has("varname_data")) variables.SetString(tag.Get("varname_data"), data);
    m_host->RunEventAction(tag);
}

}  // namespace velmora
