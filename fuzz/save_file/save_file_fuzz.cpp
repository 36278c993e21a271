// Save files on any bytes: the container, saveg.dat and system.dat as the
// save data reads them, and a saved game's records, variables and backlog
// as the engine reads them before it applies anything.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "base/encoding.h"
#include "file/archive.h"
#include "platform/dynamic_variables.h"
#include "save/save_data.h"
#include "save/saved_backlog.h"

namespace {

class CBacklogHost : public velmora::IBacklogHost {
public:
    void PlayVoice(const velmora::CScriptBlock&) override {}
    int ScreenWidth() const override { return 640; }
    int ScreenHeight() const override { return 480; }
    std::shared_ptr<velmora::CTextLayer> TemplateLayer() override { return nullptr; }
};

class CFuzzHost : public velmora::ISaveDataHost {
public:
    void SaveGameFields(velmora::CArchive&, bool) override {}
    bool LoadGame(velmora::CArchive& archive) override {
        velmora::CSaveRecords records;
        const bool corrupt = records.LoadRecords(archive) || !records.HoldsOnlyRecordedTags();
        velmora::CVelmoraVariables::CSaved saved;
        archive.ReadObject(30, saved);
        CBacklogHost host;
        velmora::CBackLog backlog(host);
        const bool backlogCorrupt = velmora::ReadSavedBacklog(archive, 31, backlog);
        if (corrupt || backlogCorrupt || archive.Failed()) return true;
        // Applied over a running game's entries, as a load does.
        velmora::CVelmoraVariables variables(velmora::ENCODING_UTF8);
        velmora::CVelmoraVariables running(velmora::ENCODING_UTF8);
        for (const char* name : {"", "f.a", "f.a.0", "name", "z"}) running.SetString(name, "running");
        variables.Apply(std::move(saved), running.TakeValues());
        return false;
    }
    velmora::CVelmoraVariables& Variables() override { return m_variables; }
    std::map<std::string, std::set<int>>& AlreadyRead() override { return m_read; }
    std::string& LuaHandler(const std::string&) override { return m_handler; }

private:
    velmora::CVelmoraVariables m_variables{velmora::ENCODING_UTF8};
    std::map<std::string, std::set<int>> m_read;
    std::string m_handler;
};

// The save data reads files of the save folder: one private folder for the
// whole run.
const std::string& SaveFolder() {
    static const std::string kFolder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("velmora_save_fuzz_" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return kFolder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::CDynamicVariables::Instance().SetString("SaveDataPath", SaveFolder());
    const std::string path = SaveFolder() + "/input.dat";
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    velmora::CSaveData save;
    save.SetHost(std::make_unique<CFuzzHost>());
    (void)save.LoadFile("input.dat");
    return 0;
}
