// The save-data manager: the record maps, saved games, `saveg.dat` (already
// read record and "g." variables) and `system.dat` ("s." variables).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "file/archive.h"
#include "save/save_file.h"
#include "save/save_records.h"
#include "script/velmora_variables.h"

namespace velmora {

// The engine's side of saving: its state goes into and comes out of the
// saved-game archive there.
class ISaveDataHost {
public:
    virtual ~ISaveDataHost() = default;
    // Writes every saved-game field of the engine (records included).
    virtual void SaveGameFields(CArchive& archive, bool withBacklog) = 0;
    // Reads a saved game and continues it. True when the archive is corrupt;
    // then nothing of the running game has changed.
    virtual bool LoadGame(CArchive& archive) = 0;
    virtual CVelmoraVariables& Variables() = 0;
    virtual std::map<std::string, std::set<int>>& AlreadyRead() = 0;
    // The Lua handler name for "onSave" / "onLoad" (empty: none); cleared
    // by the caller when the handler fails.
    virtual std::string& LuaHandler(const std::string& event) = 0;
};

class CSaveData : public CSaveRecords {
public:
    class CTweenInfoSerializer;

    CSaveData() = default;
    CSaveData(const CSaveData&) = delete;
    CSaveData& operator=(const CSaveData&) = delete;

    void SetHost(std::unique_ptr<ISaveDataHost> host) { m_host = std::move(host); }
    ISaveDataHost* Host() { return m_host.get(); }

    // Calls a Lua handler with a table whose field "file" is the file name;
    // true on failure (error set). Set by the Lua bridge.
    std::function<bool(const std::string& handler, const std::string& file, std::string& error)> callLuaWithFile;

    // Writes a saved game (kind 'S').
    void SaveGame(const std::string& name, bool withBacklog);
    // Writes saveg.dat and system.dat; unless final, only when a "g."
    // variable changed since the last write.
    void WriteSystemData(bool final);
    // Reads a saved game, saveg.dat or system.dat (by the file's own kind;
    // with onlyKind, a file of another kind is refused). True on failure;
    // then nothing has changed. A saved game is never loaded while one is.
    bool LoadFile(const std::string& name, uint8_t onlyKind = 0);

    // Version of the file read last.
    int FileVersion() const { return m_fileVersion; }

    // The finished archive of a saved game as it would be written.
    std::vector<uint8_t> BuildSaveGame(bool withBacklog);

private:
    // Runs onSave / onLoad.
    void CallFileHandler(const char* event, const std::string& name);
    bool WriteFile(const std::string& name, uint8_t kind, std::span<const uint8_t> archive);
    bool LoadGlobal(CArchive& archive);
    bool LoadSystem(CArchive& archive);

    std::unique_ptr<ISaveDataHost> m_host;
    int m_fileVersion = 0;
    bool m_loadingGame = false;
};

}  // namespace velmora
