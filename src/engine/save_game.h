// The engine's side of saved games: which engine state goes under which
// field id, and how a loaded game is put back and its screen rebuilt.
#pragma once

#include "save/save_data.h"

namespace velmora {

class CVelmora;

class CSaveGame : public ISaveDataHost {
public:
    explicit CSaveGame(CVelmora& engine) : m_engine(engine) {}

    void SaveGameFields(CArchive& archive, bool withBacklog) override;
    bool LoadGame(CArchive& archive) override;
    CVelmoraVariables& Variables() override;
    std::map<std::string, std::set<int>>& AlreadyRead() override;
    std::string& LuaHandler(const std::string& event) override;

private:
    // Every engine field of a saved game with its id, in writing order; a
    // writer and a loader walk the same list.
    template <class Fields>
    void VisitFields(Fields& fields);
    // Puts call-stack entries back on the block they were saved at when the
    // script has changed since.
    void RepairPositions();
    // Executes the recorded tags again, in the order that rebuilds the screen.
    void Replay();

    CVelmora& m_engine;
};

}  // namespace velmora
