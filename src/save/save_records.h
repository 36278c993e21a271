// What a saved game holds to rebuild the screen and the sound: the tags that
// made the current layers, texts and sounds, recorded while the game runs
// and executed again after a load.
#pragma once

#include <list>
#include <map>
#include <span>
#include <string>

#include "file/archive.h"
#include "save/saved_object.h"
#include "script/script_block.h"

namespace velmora {

class CSaveRecords {
public:
    using BlockList = std::list<CScriptBlock>;

    // Message layer name -> the text-producing blocks since its last clear.
    std::map<std::string, BlockList> textRecords;
    // Message layer name -> its font property stack.
    std::map<std::string, std::list<CSavedObject>> fontRecords;
    // One block per message layer, replayed on load.
    std::map<std::string, CScriptBlock> messageLayerRecords;
    // A block waiting for the layer's next page break; saved, not replayed.
    std::map<std::string, CScriptBlock> secondMessageLayerRecords;
    // Layer id -> the tags that made it and changed it.
    std::map<std::string, BlockList> recordsById;
    // Sound name -> the tag replayed on load.
    std::map<std::string, CScriptBlock> soundRecords;
    bool musicPlaying = false;
    CScriptBlock musicBlock;

    // Records a block under its "id" parameter (nothing without one): the
    // first block of the same name agreeing on every match key takes all of
    // the block's parameters; with none, append adds a copy.
    void RecordById(const CScriptBlock& block, std::span<const std::string> matchKeys, bool append);
    // Erases the first block of that name under id whose parameters hold
    // every match parameter with an equal value; all: every such block.
    void RemoveById(const std::string& id, const std::string& name, const std::map<std::string, std::string>& match,
                    bool all);

    void ClearRecords();

    // Saved-game ids 24 text, 25 font, 66 and 67 message layer, 26 by id,
    // 53 sound, 28 music playing, 29 music block (only while playing).
    void SaveRecords(CArchive& archive) const;
    // Present ids replace their record; true when the archive is corrupt.
    bool LoadRecords(CArchive& archive);
    // Whether every record holds only tags of its kind (a saved game that
    // holds others is not one this engine wrote).
    bool HoldsOnlyRecordedTags() const;

private:
    template <class Self, class Fields>
    static void VisitFields(Self& self, Fields& field);
};

}  // namespace velmora
