/*
 * Executes one `var` tag: a "data" parameter is assigned directly, otherwise "system" names a
 * function to run. A CVarCall is made for that one call; it finds the handler in a static table,
 * and the handler reads its parameters from the block and writes its result to the host's
 * variables under the tag's "name". Functions outside the table go to the host if they are on the
 * subsystem list. Many failures leave the variable untouched and log a message, while the file
 * functions write a fixed value instead. The free functions at the end are helpers shared with
 * other subsystems.
 */
#include "script/var_tag.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "file/file.h"
#include "file/file_factory.h"
#include "platform/charset.h"
#include "platform/file_system.h"
#include "script/hash.h"
#include "script/script_block.h"
#include "script/text_functions.h"
#include "script/velmora_variables.h"

namespace velmora {

namespace {

// Bytes FileCrc reads per step, so its memory use does not grow with the file.
constexpr size_t kCrcPiece = 0x100000;

// Translates a script's encoding code to the charset name the converter takes. The match is exact
// and case-sensitive; nullptr means an unknown code.
const char* EncodingName(const std::string& code) {
    if (code == "sjis") return "CP932";
    if (code == "euc") return "EUC-JP";
    if (code == "jis") return "ISO-2022-JP";
    if (code == "utf8") return "UTF-8";
    return nullptr;
}

// A time that std::localtime cannot represent yields all zeros. tm counts years from 1900 and
// months from 0, hence the two offsets.
CDateTime LocalTime(std::time_t t) {
    CDateTime result;
    if (const std::tm* tm = std::localtime(&t)) {
        result.year = tm->tm_year + 1900;
        result.month = tm->tm_mon + 1;
        result.day = tm->tm_mday;
        result.hour = tm->tm_hour;
        result.minute = tm->tm_min;
        result.second = tm->tm_sec;
    }
    return result;
}

// The state of one call. It holds references to the host, the block and the variables, so it must
// not outlive them; VarTag uses it as a temporary.
class CVarCall {
public:
    CVarCall(IVarTagHost& host, CScriptBlock& block)
        : m_host(host), m_block(block), m_vars(host.Variables()), m_name(block.Get("name")) {}

    void Run(const std::string& system);

private:
    using Function = void (CVarCall::*)();
    static const std::map<std::string, Function, std::less<>>& Table();

    // Returns a fresh string. Handlers may bind it to a const reference, which keeps the temporary
    // alive until the end of their scope.
    std::string Param(const char* key) const { return std::string(m_block.Get(key)); }
    std::string Member(const char* field) const { return m_name + "." + field; }
    void Message(const char* text) { Log(1, "%s(%d): %s", m_host.ScriptName().c_str(), m_block.line, text); }

    void VarExist() {
        const std::string& target = Param("target");
        bool exists;
        // With "local" only the topmost local scope is searched, and having no local scope counts
        // as not found.
        if (m_block.GetBool("local", false)) {
            CVelmoraVariables* scope = m_vars.TopLocalScope();
            exists = scope && scope->Find(target) != nullptr;
        } else {
            exists = m_vars.Find(target) != nullptr;
        }
        m_vars.SetInt(m_name, exists ? 1 : 0);
    }
    void Delete() { m_vars.Delete(m_name); }
    // Sets the size alone; elements written earlier are not removed here.
    void Array() { m_vars.SetInt(Member("size"), 0); }
    void Random() {
        const int32_t r = m_host.Random();
        if (m_block.Has("min") && m_block.Has("max")) {
            // Computed in 64 bits because max - min + 1 can exceed 32 bits. With min 1, max 6 and
            // a draw of 10, the range is 6 and the result 1 + 10 % 6 = 5.
            const int64_t low = StringToInt(Param("min"));
            const int64_t range = static_cast<int64_t>(StringToInt(Param("max"))) - low + 1;
            // An empty range has no defined result; give the minimum.
            m_vars.SetInt(m_name, static_cast<int32_t>(range > 0 ? low + r % range : low));
        } else {
            m_vars.SetInt(m_name, r);
        }
    }
    // Counts bytes, not characters; Find and Substr use byte positions as well.
    void Length() { m_vars.SetInt(m_name, static_cast<int32_t>(Param("source").size())); }
    void Find() {
        const size_t at = Param("source").find(Param("string"));
        // An empty search string is found at 0.
        m_vars.SetInt(m_name, at == std::string::npos ? -1 : static_cast<int32_t>(at));
    }
    void Substr() {
        const std::string& source = Param("source");
        const int64_t position = StringToInt(Param("position"));
        const int64_t length = StringToInt(Param("length"));
        // Checked in 64 bits so that the sum cannot overflow. For "abcdef", position 2 and length
        // 3 give "cde", while 4 and 3 reach 7 > 6 and leave the variable unchanged. Ending exactly
        // at the end is allowed.
        if (position < 0 || length < 0 || position + length > static_cast<int64_t>(source.size())) {
            Message("positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
            return;
        }
        m_vars.SetString(m_name, source.substr(static_cast<size_t>(position), static_cast<size_t>(length)));
    }
    void ImplodeArray() {
        if (!m_block.Has("source")) return;
        const std::string& source = Param("source");
        // The default applies only when the parameter is missing; an empty delimiter joins the
        // elements directly.
        const std::string delimiter = m_block.Has("delimiter") ? Param("delimiter") : ",";
        const int32_t count = m_vars.GetInt(source + ".size");
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
            if (i) text += delimiter;
            text += m_vars.GetString(source + "." + std::to_string(i));
            // Tested after each element, because the count comes from a script variable and the
            // text could otherwise grow far past the limit. Nothing is stored on this exit.
            if (text.size() > CCompute::kMaxStringBytes) {
                Message("[var system=\"implode\"] result too long");
                return;
            }
        }
        m_vars.SetString(m_name, text);
    }
    void ExplodeText() {
        if (!m_block.Has("source")) return;
        const std::string delimiter = m_block.Has("delimiter") ? Param("delimiter") : ",";
        // Passing an empty "escape" turns escaping off, whereas leaving it out selects the
        // backslash.
        const std::string escapes = m_block.Has("escape") ? Param("escape") : "\\";
        const auto pieces =
            Explode(Param("source"), delimiter, escapes, m_host.Encoding(), CCompute::kMaxArrayElements);
        // Tested before WriteArray, so an oversized result leaves no partly written array.
        if (pieces.size() > CCompute::kMaxArrayElements) {
            Message("[var system=\"explode\"] too many elements");
            return;
        }
        WriteArray(m_vars, m_name, pieces);
    }
    void ConvertEncoding() {
        if (!m_block.Has("from") || !m_block.Has("to")) {
            Message(
                "[var system=\"convert_encoding\"] "
                "変換元文字コード(from)または変換先文字コード(to)の指定がありません。");
            return;
        }
        const char* to = EncodingName(Param("to"));
        // Equal codes end here too, so the variable is not assigned.
        if (!to || Param("to") == Param("from")) {
            Message("[var system=\"convert_encoding\"] 変換先文字コード(to)に未知の文字コードが指定されています。");
            return;
        }
        const char* from = EncodingName(Param("from"));
        if (!from) {
            Message("[var system=\"convert_encoding\"] 変換元文字コード(from)に未知の文字コードが指定されています。");
            return;
        }
        m_vars.SetString(m_name, platform::ConvertCharsetLenient(Param("source"), from, to));
    }
    void ToUtf8() { m_vars.SetString(m_name, platform::ConvertCharsetLenient(Param("source"), "CP932", "UTF-8")); }
    void ToSjis() { m_vars.SetString(m_name, platform::ConvertCharsetLenient(Param("source"), "UTF-8", "CP932")); }
    void CharacterReference() { m_vars.SetString(m_name, CharacterReferenceToUtf8(Param("source"))); }
    void UrlEncodeText() { m_vars.SetString(m_name, UrlEncode(Param("source"))); }
    void UrlDecodeText() { m_vars.SetString(m_name, UrlDecode(Param("source"))); }
    void Base64() { m_vars.SetString(m_name, Base64Encode(Param("source"))); }
    void HmacSha1Base64() {
        const std::string& key = Param("key");
        // A key shorter than 20 bytes gives an empty result without any hashing.
        if (key.size() < 20) {
            m_vars.SetString(m_name, "");
            return;
        }
        const auto digest = HmacSha1(key, Param("message"));
        // The raw digest bytes are encoded, not their hex form: 20 bytes of SHA-1 become 28
        // characters.
        m_vars.SetString(m_name,
                         Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())));
    }
    void Date() {
        // The clock is read once for all six fields, so they belong to the same moment even when a
        // minute or a day is just ending.
        const CDateTime now = LocalTime(std::time(nullptr));
        m_vars.SetInt(Member("year"), now.year);
        m_vars.SetInt(Member("month"), now.month);
        m_vars.SetInt(Member("day"), now.day);
        m_vars.SetInt(Member("hour"), now.hour);
        m_vars.SetInt(Member("minute"), now.minute);
        m_vars.SetInt(Member("second"), now.second);
    }
    void UnixTime() { m_vars.SetInt(m_name, static_cast<int32_t>(std::time(nullptr))); }
    void Os() { m_vars.SetString(m_name, "windows"); }
    void FileExist() {
        const std::string file = Param("file");
        m_vars.SetInt(
            m_name,
            platform::IsConfinedName(file) && m_host.GameFileExists(file, m_block.GetBool("save", false)) ? 1 : 0);
    }
    void FileUpdateTime() {
        const std::string format = m_block.Has("format") ? Param("format") : "yyyy/MM/dd hh:mm:ss";
        std::string path = Param("file");
        if (!platform::IsConfinedName(path)) {
            m_vars.SetString(m_name, "noexist");
            return;
        }
        const std::string directory = m_host.SaveDirectory();
        if (!directory.empty()) path = directory + "/" + path;
        const std::optional<std::string> found = platform::ResolveDataPath(path);
        std::error_code error;
        const auto written =
            found ? std::filesystem::last_write_time(*found, error) : std::filesystem::file_time_type();
        // The order matters: found is tested before it is dereferenced. The error_code overloads
        // report failure without throwing, and a directory also counts as "noexist".
        if (!found || error || !std::filesystem::is_regular_file(*found, error)) {
            m_vars.SetString(m_name, "noexist");
            return;
        }
        // file_clock may have another epoch and resolution than system_clock, so the time is
        // converted and then cast before it becomes a time_t.
        const auto system = std::chrono::file_clock::to_sys(written);
        const std::time_t t = std::chrono::system_clock::to_time_t(
            std::chrono::time_point_cast<std::chrono::system_clock::duration>(system));
        m_vars.SetString(m_name, FormatTime(format, LocalTime(t)));
    }
    void FileCrc() {
        CFile file;
        const std::string name = Param("file");
        // Open returns true on failure. A rejected name or a file that won't open gives an empty
        // string.
        if (!platform::IsConfinedName(name) || file.Open(name)) {
            m_vars.SetString(m_name, "");
            return;
        }
        std::vector<uint8_t> piece(kCrcPiece);
        uint32_t crc = 0;
        for (size_t n; (n = file.Read(piece.data(), piece.size())) > 0;)
            crc = Crc32(crc, std::span<const uint8_t>(piece.data(), n));
        const bool zerox = m_block.GetBool("zerox", true);
        const bool caps = m_block.GetBool("caps", true);
        char text[16];
        // No zero padding: 0xAB12 gives "0xAB12" by default and "ab12" with both options off. The
        // prefix keeps its lower-case x either way.
        std::snprintf(text, sizeof text, zerox ? (caps ? "0x%X" : "0x%x") : (caps ? "%X" : "%x"), crc);
        m_vars.SetString(m_name, text);
    }

    IVarTagHost& m_host;
    CScriptBlock& m_block;
    CVelmoraVariables& m_vars;
    const std::string m_name;
};

// Built on the first call and shared afterwards. A new built-in function needs a handler method
// and an entry here; Run consults this table before the subsystem list.
const std::map<std::string, CVarCall::Function, std::less<>>& CVarCall::Table() {
    static const std::map<std::string, Function, std::less<>> kTable = {
        {"var_exist", &CVarCall::VarExist},
        {"delete", &CVarCall::Delete},
        {"array", &CVarCall::Array},
        {"random", &CVarCall::Random},
        {"length", &CVarCall::Length},
        {"find", &CVarCall::Find},
        {"substr", &CVarCall::Substr},
        {"implode", &CVarCall::ImplodeArray},
        {"explode", &CVarCall::ExplodeText},
        {"convert_encoding", &CVarCall::ConvertEncoding},
        {"to_utf8", &CVarCall::ToUtf8},
        {"to_sjis", &CVarCall::ToSjis},
        {"character_reference_to_utf8", &CVarCall::CharacterReference},
        {"url_encode", &CVarCall::UrlEncodeText},
        {"url_decode", &CVarCall::UrlDecodeText},
        {"base64_encode", &CVarCall::Base64},
        {"hmac_sha1_base64", &CVarCall::HmacSha1Base64},
        {"date", &CVarCall::Date},
        {"unixtime", &CVarCall::UnixTime},
        {"os", &CVarCall::Os},
        {"file_exist", &CVarCall::FileExist},
        {"file_update_time", &CVarCall::FileUpdateTime},
        {"file_crc", &CVarCall::FileCrc},
    };
    return kTable;
}

void CVarCall::Run(const std::string& system) {
    const auto& table = Table();
    if (auto it = table.find(system); it != table.end()) {
        (this->*(it->second))();
        return;
    }
    // Only listed names reach the host, which returns true when it cannot answer. A name found in
    // neither place is ignored silently.
    for (const std::string_view other : kSubsystemFunctions) {
        if (other != system) continue;
        if (m_host.SubsystemFunction(system, m_name, m_block))
            Log(2, "%s(%d): [var system=\"%s\"] is not available in this build", m_host.ScriptName().c_str(),
                m_block.line, system.c_str());
        return;
    }
}

}  // namespace

// Runs the lookup in the save directory by making it the current directory for the duration. The
// previous directory is read before the switch and restored on the way out, so code added in
// between must not return early. An empty directory means no switch at all.
bool IVarTagHost::GameFileExists(const std::string& name, bool inSaveDirectory) {
    const std::string directory = inSaveDirectory ? SaveDirectory() : std::string();
    const std::string previous = directory.empty() ? std::string() : platform::GetCurrentDir();
    if (!directory.empty() && platform::SetCurrentDir(directory)) return false;
    std::shared_ptr<CFile> file = CVelmoraPackFileFactory().Create();
    const bool exists = file && !file->Open(name);
    if (!directory.empty()) platform::SetCurrentDir(previous);
    return exists;
}

void VarTag(IVarTagHost& host, CScriptBlock& block) {
    CVelmoraVariables& vars = host.Variables();
    // "data" wins over "system" when both are given, and an empty "data" still assigns an empty
    // string.
    if (const auto data = block.params.Find("data"); data != block.params.end()) {
        vars.SetString(block.Get("name"), (*data).second);
        return;
    }
    if (!block.Has("system")) return;
    CVarCall(host, block).Run(std::string(block.Get("system")));
}

int FixedToPercent(int32_t value) {
    // Integer part and fraction separately, as the engine reports scales.
    const int32_t whole = value >> 16;
    // Always 0 to 65535, also for negative values: -0.5 splits into whole -1 and fraction 0x8000,
    // giving -100 + 50 = -50. Multiplying the parts separately keeps the products within 32 bits.
    const int32_t fraction = value & 0xFFFF;
    return whole * 100 + ((fraction * 100) >> 16);
}

// Parameters follow in byte-wise key order. A block "x" with key "k" and value "a,b" becomes
// x,k,a\,b, which Explode with "," and "\" splits into "x", "k" and "a,b".
std::string FormatElementText(const CScriptBlock& block) {
    std::string text = block.name;
    for (const auto& [key, value] : block.params) {
        text += ',';
        text += key;
        text += ',';
        for (const char c : value) {
            if (c == ',') text += '\\';
            text += c;
        }
    }
    return text;
}

// Elements beyond the new size, left by a longer array of that name, are not removed; readers must
// go by the size, as ImplodeArray does.
void WriteArray(CVariables& variables, const std::string& name, const std::vector<std::string>& values) {
    variables.SetInt(name + ".size", static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) variables.SetString(name + "." + std::to_string(i), values[i]);
}

}  // namespace velmora
