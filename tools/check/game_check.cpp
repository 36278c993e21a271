/*
 * Checks the scripts of a game folder or archive without playing them, and reports parse errors,
 * missing scripts, labels and data files, unclosed blocks and unknown tags. CheckGame first makes
 * the game's folder the current directory, sets the archive and reads the ini, because the checker
 * opens files by their names in the game. CGameChecker then works in passes: it loads every listed
 * script, gathers macro names, surveys the pages, and only then checks block by block, since the
 * last pass needs what the earlier ones gathered. Parsed scripts are kept by name and shared by
 * all passes.
 */
#include "game_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "app/startup.h"
#include "engine/register_tags.h"
#include "file/file_factory.h"
#include "file/pack_file.h"
#include "graphics/picture_loaders.h"
#include "page_check.h"
#include "platform/charset.h"
#include "platform/dynamic_variables.h"
#include "platform/file_system.h"
#include "script/velmora_parser.h"
#include "sound/sound_loader.h"

namespace velmora::check {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // that bytes above 127 can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool EndsWithScriptExtension(const std::string& name) {
    // The size test comes first, since size() - 4 would wrap round for a shorter name.
    return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".iet";
}

// A face with the extension of a font file FreeType reads names a file of
// the game; any other face may be an installed font or a pre-rendered one.
bool NamesFontFile(std::string_view face) {
    // The last dot counts: "a.b.TTF" gives "ttf". A face without a dot, or with nothing after it,
    // names no font file.
    const size_t dot = face.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string extension = Lower(std::string(face.substr(dot + 1)));
    for (const char* known : {"ttf", "ttc", "otf", "otc", "pfa", "pfb", "woff", "woff2"})
        if (extension == known) return true;
    return false;
}

// Serves one Run: macro names and parsed scripts gather in it and are not cleared. Findings are
// added to the caller's list, which must outlive the checker.
class CGameChecker {
public:
    CGameChecker(int encoding, std::vector<SFinding>& findings)
        : m_encoding(encoding), m_findings(findings), m_tagSettings(CVelmoraParser::LoadTagSettings()) {
        for (std::string_view name : TagNames()) m_tags.emplace(name);
        // The extensions the engine's loaders add, in the engine's order.
        std::vector<std::string> extensions;
        auto files = std::make_shared<CVelmoraPackFileFactory>();
        for (const auto& loader : PictureLoaders()) {
            loader->GetExtensions(extensions);
            m_pictureExtensions.insert(m_pictureExtensions.end(), extensions.begin(), extensions.end());
        }
        // The sound loaders are made here only to be asked for their extensions.
        for (const auto& loader : std::initializer_list<std::shared_ptr<ISoundLoader>>{
                 std::make_shared<CVorbisLoader>(files), std::make_shared<CWaveLoader>(files)}) {
            loader->GetExtensions(extensions);
            m_soundExtensions.insert(m_soundExtensions.end(), extensions.begin(), extensions.end());
        }
    }

    void Run(const std::vector<std::string>& scripts, const std::string& boot) {
        // This must be the first load of each script: Load reports parse errors only when it
        // parses, and later calls get the stored script.
        for (const std::string& name : scripts) Load(name, true);
        // Macro files: the default one and every literal macroadd.
        std::set<std::string> macroFiles = {"macro.iet"};
        for (const std::string& name : scripts)
            for (const CScriptBlock& block : m_scripts[name]->blocks)
                if (block.name == "macroadd" && IsLiteral(block.Get("file")))
                    macroFiles.insert(std::string(block.Get("file")));
        // Each label in a macro file is the name of a macro, so a label "fade" makes the tag
        // [fade] known. Find may change the name it is given, hence the copy. A macro file that is
        // not found adds no names and gives no finding here.
        for (const std::string& file : macroFiles) {
            std::string resolved = file;
            if (const CParsedScript* macros = Find(resolved))
                for (const auto& [label, index] : macros->labels) m_macros.insert(label);
        }
        CPageCheck pages(m_encoding, m_tags,
                         [this](const std::string& script, int line, bool error, std::string message) {
                             Add(script, line, error, std::move(message));
                         });
        // A loop of its own, so that every script has been surveyed before the first one is
        // checked.
        for (const std::string& name : scripts) pages.Survey(*m_scripts[name]);
        const bool certainStart = StartIsCertain(boot, scripts);
        for (const std::string& name : scripts) {
            // An index and not an iterator, because adding findings can move the vector's storage.
            // Only what the two checks add for this script is sorted by line; the parse errors of
            // all scripts stay ahead of it. The sort is stable, so on one line the block findings
            // come before the page findings.
            const size_t first = m_findings.size();
            CheckBlocks(name, *m_scripts[name]);
            pages.Check(name, *m_scripts[name], certainStart && IsScript(name, boot));
            std::stable_sort(m_findings.begin() + static_cast<std::ptrdiff_t>(first), m_findings.end(),
                             [](const SFinding& a, const SFinding& b) { return a.line < b.line; });
        }
    }

private:
    // A value that starts with "$" is known only while the game runs. An empty value is not
    // literal either, so callers for whom empty has a meaning of its own test for it separately.
    static bool IsLiteral(std::string_view value) { return !value.empty() && value[0] != '$'; }

    // Whether a script name, as a tag gives it, names the script file (as
    // given or with ".iet", in any case).
    static bool IsScript(const std::string& given, const std::string& file) {
        // Only the given name gets ".iet" added: "Main" matches the file "main.iet", but
        // "main.iet" does not match a file "main".
        const std::string name = Lower(given), wanted = Lower(file);
        return name == wanted || name + ".iet" == wanted;
    }

    // Whether the game starts at the first block of the boot script and no
    // tag can take the game there again: a file without a label (or a
    // computed one) that could be the boot script.
    bool StartIsCertain(const std::string& boot, const std::vector<std::string>& scripts) const {
        for (const std::string& name : scripts)
            for (const CScriptBlock& block : m_scripts.at(name)->blocks) {
                const bool jumps = block.name == "jump" || block.name == "call";
                // Without a file the jump stays in its own script, so it matters only inside the
                // boot script.
                if (!block.Has("file") && jumps && IsScript(name, boot) && !IsLiteral(block.Get("label"))) return false;
                if (!block.Has("file")) continue;
                const std::string file(block.Get("file"));
                // The name of the tag is not looked at, so even a picture with a computed file
                // makes the start uncertain. With the boot script "main.iet", file="main" and no
                // label also gives false, while a literal label lets the search go on.
                if (!IsLiteral(file) && !file.empty()) return false;
                if (IsScript(file, boot) && !IsLiteral(block.Get("label"))) return false;
            }
        return true;
    }

    // The file name comes in the game's encoding and is converted here. The message is stored as
    // it is, so callers convert the names they put in it.
    void Add(const std::string& file, int line, bool error, std::string message) {
        m_findings.push_back({platform::ToUtf8(file, m_encoding), line, error, std::move(message)});
    }

    // Parses a script once; parse errors are reported when asked.
    const CParsedScript* Load(const std::string& name, bool report) {
        auto it = m_scripts.find(name);
        // A stored script returns before report is looked at. The key is the exact name, so two
        // spellings of one file are parsed separately.
        if (it != m_scripts.end()) return it->second.get();
        CVelmoraPackFileFactory factory;
        std::vector<uint8_t> bytes;
        // ReadWholeFile returns true on failure. Nothing is stored then, so the next call for the
        // name tries again.
        if (ReadWholeFile(factory, name, bytes)) return nullptr;
        std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto parsed = std::make_unique<CParsedScript>(ParseScript(text, m_encoding, m_tagSettings));
        if (report) {
            for (const std::string& e : parsed->errors) {
                // "(line): message"
                const size_t close = e.find("): ");
                // For "(12): bad tag", atoi starts after the bracket and stops at the next one,
                // giving 12; close is 3, so the message starts at 6 with "bad tag". Without the
                // separator the whole text is the message.
                const int line = std::atoi(e.c_str() + 1);
                Add(name, line, true, close == std::string::npos ? e : e.substr(close + 3));
            }
        }
        return (m_scripts[name] = std::move(parsed)).get();
    }

    // A script as the engine finds it: the name, else the name with ".iet".
    const CParsedScript* Find(std::string& name) {
        // The caller's string ends up as the name that was found. It keeps the added ".iet" even
        // when both tries fail.
        if (const CParsedScript* s = Load(name, false)) return s;
        name += ".iet";
        return Load(name, false);
    }

    void CheckPlace(const std::string& script, const CScriptBlock& block) {
        std::string file(block.Get("file"));
        const std::string label(block.Get("label"));
        // A computed file could be any script, so neither it nor the label can be checked.
        if (!file.empty() && file[0] == '$') return;
        const CParsedScript* target = nullptr;
        if (file.empty()) {
            target = m_scripts[script].get();
        } else {
            // Kept for the message, because Find adds ".iet" to file when the name as written does
            // not load.
            const std::string asWritten = file;
            target = Find(file);
            if (!target) {
                Add(script, block.line, true,
                    "[" + block.name.Str() + "] script " + platform::ToUtf8(asWritten, m_encoding) + " not found");
                return;
            }
        }
        // Without a label there is nothing more to look up, and a computed one cannot be checked.
        if (label.empty() || label[0] == '$') return;
        if (!target->labels.count(label))
            Add(script, block.line, true,
                "[" + block.name.Str() + "] label " + platform::ToUtf8(label, m_encoding) + " not found in " +
                    platform::ToUtf8(file.empty() ? script : file, m_encoding));
    }

    // The line of the [if] or [elseif] whose false branch starts after the
    // jump at index jump.
    static int BranchLine(const CParsedScript& parsed, size_t jump) {
        // An [if] carries the index of its false branch as text. With the [if] at 3 and the jump
        // at 5, the false branch starts at 6, so the search goes back from 4 for a block that
        // holds "6".
        const std::string next = std::to_string(jump + 1);
        // The test comes before the decrement, so block 0 is looked at too and a jump at index 0
        // ends the loop at once.
        for (size_t i = jump; i-- > 0;) {
            const CScriptBlock& b = parsed.blocks[i];
            if ((b.name == "if" || b.name == "elseif") && b.Get(kIndexParam) == next) return b.line;
        }
        return 0;
    }

    static bool Opens(const std::string& name) {
        CVelmoraPackFileFactory factory;
        std::shared_ptr<CFile> file = factory.Create();
        // Open returns true on failure, hence the negation.
        return file && !file->Open(name);
    }

    // A data file named by a literal parameter: as given, else with each
    // extension the loaders try.
    void CheckDataFile(const std::string& script, const CScriptBlock& block, const char* key,
                       const std::vector<std::string>& extensions, const char* kind) {
        const std::string name(block.Get(key));
        // Empty and computed names are passed over without a finding.
        if (!IsLiteral(name) || Opens(name)) return;
        for (const std::string& extension : extensions)
            if (Opens(name + "." + extension)) return;
        Add(script, block.line, true,
            "[" + block.name.Str() + " " + key + "=" + platform::ToUtf8(name, m_encoding) + "] " + kind + " not found");
    }

    // A font file named by a literal face; "@" asks for the vertical forms
    // of the file named without it.
    void CheckFontFile(const std::string& script, const CScriptBlock& block, const char* key) {
        const std::string face(block.Get(key));
        if (!IsLiteral(face) || !NamesFontFile(face)) return;
        // "@a.ttf" is tried under that name first and then as "a.ttf". Reading face[0] needs a
        // face that is not empty, which IsLiteral has made sure of.
        if (Opens(face) || (face[0] == '@' && Opens(face.substr(1)))) return;
        Add(script, block.line, true,
            "[" + block.name.Str() + " " + key + "=" + platform::ToUtf8(face, m_encoding) + "] font not found");
    }

    // Picks the parameter that names a file, and the extensions to try, by the tag. A tag not
    // listed here gets no file check.
    void CheckData(const std::string& script, const CScriptBlock& block) {
        const std::string& tag = block.name;
        // A layer with a size and colour is plain colour when its file is not found.
        const bool plain = tag == "lyc" && block.Has("width") && block.Has("height") && block.Has("color");
        if ((tag == "lyc" && !plain) || tag == "anime")
            CheckDataFile(script, block, "file", m_pictureExtensions, "picture");
        else if (tag == "trans")
            CheckDataFile(script, block, "rule", m_pictureExtensions, "picture");
        else if (tag == "splay" || tag == "sfadein" || tag == "sxfade" || tag == "seplay" || tag == "sefadein" ||
                 tag == "voice")
            CheckDataFile(script, block, "file", m_soundExtensions, "sound");
        else if (tag == "video")
            CheckDataFile(script, block, "file", {"mja"}, "movie");
        else if (tag == "font" || tag == "fontdefault")
            for (const char* key : {"face", "rubyface"}) CheckFontFile(script, block, key);
    }

    void CheckBlocks(const std::string& script, const CParsedScript& parsed) {
        for (size_t i = 0; i < parsed.blocks.size(); ++i) {
            const CScriptBlock& block = parsed.blocks[i];
            // The index is there once the parser has met the closing tag, so a missing one means a
            // block left open.
            const bool unset = !block.Has(kIndexParam);
            CheckData(script, block);
            if (block.name == "jump" || block.name == "call" || block.name == "link") {
                CheckPlace(script, block);
            } else if ((block.name == "if" || block.name == "elseif") && unset) {
                Add(script, block.line, true, "[" + block.name.Str() + "] without [/if]");
            } else if (block.name == "loop" && unset) {
                Add(script, block.line, true, "[loop] without [/loop]");
            } else if (block.name == kGotoTag && unset) {
                // The jump over an else branch: its [if] was never closed.
                Add(script, BranchLine(parsed, i), true, "[if] without [/if]");
            } else if (!m_tags.count(block.name.Str()) && !m_macros.count(block.name.Str())) {
                // An [if], [loop] or goto that has its index also comes down to this test, so
                // those names must be in the tag list too.
                Add(script, block.line, true, "unknown tag [" + platform::ToUtf8(block.name, m_encoding) + "]");
            }
        }
    }

    int m_encoding;
    // A reference to the caller's list, not a copy.
    std::vector<SFinding>& m_findings;
    std::shared_ptr<const CIni> m_tagSettings;
    std::set<std::string, std::less<>> m_tags;
    // Filled by Run before the first block is checked; otherwise macro calls would be reported as
    // unknown tags.
    std::set<std::string> m_macros;
    // Held without the dot, which CheckDataFile puts in.
    std::vector<std::string> m_pictureExtensions;
    std::vector<std::string> m_soundExtensions;
    // The scripts are held by pointer and never removed, so the pointers that Load returns stay
    // good as long as the checker.
    std::map<std::string, std::unique_ptr<CParsedScript>> m_scripts;
};

}  // namespace

// True means that the game was checked, even if there are findings; false means that it could not
// be, and error says why. The calls to SetCurrentDir and ListArchive below go the other way and
// return true on failure.
bool CheckGame(const std::string& path, std::vector<SFinding>& findings, std::string& error) {
    std::error_code ec;
    // Made absolute before the current directory changes, or a relative path would then point
    // somewhere else.
    const fs::path given = fs::absolute(path, ec);
    if (ec || !fs::exists(given, ec)) {
        error = path + " does not exist";
        return false;
    }
    // Whatever exists and is not a folder is taken for an archive.
    const bool isArchive = !fs::is_directory(given, ec);
    const fs::path folder = isArchive ? given.parent_path() : given;
    if (platform::SetCurrentDir(folder.string())) {
        error = "cannot enter " + folder.string();
        return false;
    }
    // Both caches could hold entries from a game checked earlier in this process, so they are
    // emptied before anything is read.
    CPackFile::ClearCache();
    platform::ClearPathCache();
    std::vector<std::string> scripts;
    if (isArchive) {
        CPackFile::SetGameArchivePath(given.string());
        CVelmoraPackFile pack;
        std::vector<std::string> entries;
        if (pack.ListArchive(given.string(), entries)) {
            error = path + " is not a game archive";
            return false;
        }
        // Slashes give the names the same form as the folder walk below.
        for (const std::string& entry : entries)
            if (EndsWithScriptExtension(entry)) scripts.push_back(platform::ToSlashes(entry));
    } else {
        CPackFile::SetGameArchivePath(ChooseGameArchive(folder.string(), (folder / "velmora").string()));
        // With the error code a failing walk ends the loop instead of throwing, and the scripts
        // found so far are still checked.
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string relative = it->path().lexically_relative(folder).generic_string();
            if (EndsWithScriptExtension(relative)) scripts.push_back(relative);
        }
        // The walk gives files in no fixed order; sorting keeps the order of the findings the same
        // from run to run.
        std::sort(scripts.begin(), scripts.end());
    }
    // Takes no path, so the current directory and the archive have to be set before it.
    ReadSystemIni();
    CDynamicVariables& config = CDynamicVariables::Instance();
    // 2 stands for UTF-8. "UTF-8" in any case gives 2; another value gives 0, and so does "utf8"
    // without the hyphen.
    const int encoding = Lower(config.GetString("ini.Charset")) == "utf-8" ? 2 : 0;
    CGameChecker(encoding, findings).Run(scripts, config.Has("ini.Boot") ? config.GetString("ini.Boot") : "main.iet");
    return true;
}

}  // namespace velmora::check
