/*
 * Writes and reads save files: whole games, and the global and system data kept apart from them.
 * Saving packs numbered fields into a CArchive and hands the finished bytes to WriteFile. LoadFile
 * checks the container and picks a loader by its kind. A Lua handler gets the file name before a
 * write and after a successful load. Without m_host, SaveGame and WriteSystemData do nothing and
 * LoadFile fails.
 */
#include "save/save_data.h"

#include "base/log.h"

namespace velmora {

namespace {

// substr clips at the end of a short name, so "g" does not match the prefix "g." while "g.x" does.
bool HasPrefix(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

std::map<std::string, std::string> VariablesWithPrefix(const CVelmoraVariables& variables, std::string_view prefix) {
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : variables.All())
        if (HasPrefix(name, prefix)) out.emplace(name, value.ToString());
    return out;
}

// Values coming back from disk are no change of their own.
void RestoreVariables(CVelmoraVariables& variables, const std::map<std::string, std::string>& values) {
    // The flag is put back as it was, not simply lowered, so a change still unsaved before the
    // load stays marked.
    bool changed = variables.IsGlobalDataChanged();
    for (const auto& [name, value] : values) variables.SetString(name, value);
    variables.SetGlobalDataChanged(changed);
}

}  // namespace

void CSaveData::CallFileHandler(const char* event, const std::string& name) {
    if (!m_host) return;
    // A reference, so the clear below empties the host's own entry: a handler that fails is not
    // called again until it is set anew.
    std::string& handler = m_host->LuaHandler(event);
    if (handler.empty() || !callLuaWithFile) return;
    std::string error;
    if (callLuaWithFile(handler, name, error)) {
        Log(1, "[Lua] %s %s: %s", event, handler.c_str(), error.c_str());
        handler.clear();
    }
}

bool CSaveData::WriteFile(const std::string& name, uint8_t kind, std::span<const uint8_t> archive) {
    // The archive is already built here, so what the handler changes does not reach this file.
    CallFileHandler("onSave", name);
    // A save that cannot be written is given up silently; the game goes on.
    return WriteSaveFile(name, kind, archive);
}

std::vector<uint8_t> CSaveData::BuildSaveGame(bool withBacklog) {
    CArchive archive;
    if (m_host) m_host->SaveGameFields(archive, withBacklog);
    return std::move(archive).Finish();
}

void CSaveData::SaveGame(const std::string& name, bool withBacklog) {
    if (!m_host) return;
    WriteFile(name, SAVE_KIND_GAME, BuildSaveGame(withBacklog));
}

void CSaveData::WriteSystemData(bool final) {
    if (!m_host) return;
    CVelmoraVariables& variables = m_host->Variables();
    // One flag decides for both files; final writes them even when it is down.
    if (!final && !variables.IsGlobalDataChanged()) return;
    CArchive global;
    global.Write(1, m_host->AlreadyRead());
    global.Write(2, VariablesWithPrefix(variables, "g."));
    WriteFile("saveg.dat", SAVE_KIND_GLOBAL, std::move(global).Finish());
    variables.SetGlobalDataChanged(false);
    CArchive system;
    system.Write(1, VariablesWithPrefix(variables, "s."));
    WriteFile("system.dat", SAVE_KIND_SYSTEM, std::move(system).Finish());
}

bool CSaveData::LoadGlobal(CArchive& archive) {
    std::map<std::string, std::set<int>> alreadyRead;
    std::map<std::string, std::string> values;
    // A file without field 1 keeps the host's read record instead of replacing it with an empty
    // one.
    bool hasRead = archive.Has(1);
    archive.Read(1, alreadyRead);
    archive.Read(2, values);
    // Both fields go into locals and are checked first, so a damaged archive leaves the host
    // untouched.
    if (archive.Failed()) return true;
    if (hasRead) m_host->AlreadyRead() = std::move(alreadyRead);
    RestoreVariables(m_host->Variables(), values);
    return false;
}

bool CSaveData::LoadSystem(CArchive& archive) {
    std::map<std::string, std::string> values;
    archive.Read(1, values);
    if (archive.Failed()) return true;
    RestoreVariables(m_host->Variables(), values);
    return false;
}

bool CSaveData::LoadFile(const std::string& name, uint8_t onlyKind) {
    if (!m_host) return true;
    std::vector<uint8_t> bytes;
    if (ReadSaveFile(name, bytes)) return true;
    CSaveFileView view;
    // The kind is looked at only after parsing succeeds; an onlyKind of 0 accepts any kind.
    if (ParseSaveFile(bytes, view) || (onlyKind != 0 && view.kind != onlyKind)) {
        Log(1, "%s: セーブデータではないか、対応していない版です。", name.c_str());
        return true;
    }
    CArchive archive(view.archive);
    bool failed = archive.Failed();
    if (!failed) {
        switch (view.kind) {
        case SAVE_KIND_GLOBAL: failed = LoadGlobal(archive); break;
        case SAVE_KIND_SYSTEM: failed = LoadSystem(archive); break;
        case SAVE_KIND_GAME:
            // A game being loaded cannot load another in the middle.
            failed = m_loadingGame;
            if (!failed) {
                // Only this case tests the flag, so global and system files can still be loaded
                // while LoadGame runs.
                m_loadingGame = true;
                failed = m_host->LoadGame(archive);
                m_loadingGame = false;
            }
            break;
        // Other kinds change nothing in the host but still reach onLoad.
        default: break;
        }
    }
    if (failed) {
        Log(1, "%s: セーブデータが壊れています。", name.c_str());
        return true;
    }
    // Set before the handler runs, so onLoad finds this file's version in place; a failed load
    // does not get here.
    m_fileVersion = view.version;
    CallFileHandler("onLoad", name);
    return false;
}

}  // namespace velmora
