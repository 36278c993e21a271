/*
 * Edits the tag records per id while the game runs, moves them through an archive, and checks them
 * after a load. Saving and loading run the same field list in VisitFields, with a saver or a
 * loader as visitor, so both sides agree on the ids. LoadRecords reports only a broken archive;
 * whether the tags that came in are of the right kind is a separate question for
 * HoldsOnlyRecordedTags.
 */
#include "save/save_records.h"

#include <algorithm>
#include <string>

#include "save/saved_tags.h"

namespace velmora {

namespace {
bool HoldsParam(const CScriptBlock& block, std::string_view key, std::string_view value) {
    const auto it = block.params.Find(key);
    return it != block.params.end() && (*it).second == value;
}
}  // namespace

void CSaveRecords::RecordById(const CScriptBlock& block, std::span<const std::string> matchKeys, bool append) {
    auto idIt = block.params.Find("id");
    if (idIt == block.params.end()) return;
    // The index creates an empty list for a new id, which stays even if append is false and
    // nothing gets recorded.
    BlockList& list = recordsById[std::string((*idIt).second)];
    for (CScriptBlock& recorded : list) {
        if (recorded.name != block.name) continue;
        // A match key the new block lacks counts as disagreement. With match key "type", a block
        // with type=1 merges into a recorded type=1, while one without type never merges. With no
        // match keys the name alone decides.
        bool agree = std::all_of(matchKeys.begin(), matchKeys.end(), [&](const std::string& key) {
            const auto wanted = block.params.Find(key);
            return wanted != block.params.end() && HoldsParam(recorded, key, (*wanted).second);
        });
        if (!agree) continue;
        recorded.params.Merge(block.params);
        return;
    }
    if (append) list.push_back(block);
}

void CSaveRecords::RemoveById(const std::string& id, const std::string& name,
                              const std::map<std::string, std::string>& match, bool all) {
    auto listIt = recordsById.find(id);
    if (listIt == recordsById.end()) return;
    BlockList& list = listIt->second;
    for (auto it = list.begin(); it != list.end();) {
        // An empty match holds for any parameters, so the name alone decides.
        bool matches = it->name == name && std::all_of(match.begin(), match.end(), [&](const auto& wanted) {
                           return HoldsParam(*it, wanted.first, wanted.second);
                       });
        if (!matches) {
            ++it;
            continue;
        }
        // The erase returns the block after the erased one, so the loop must not advance as well.
        it = list.erase(it);
        if (!all) return;
    }
}

// Assigning a fresh object resets each field, later additions included; in a derived object only
// this base part changes.
void CSaveRecords::ClearRecords() { *this = CSaveRecords{}; }

template <class Self, class Fields>
void CSaveRecords::VisitFields(Self& self, Fields& field) {
    field(24, self.textRecords);
    field(25, self.fontRecords);
    field(66, self.messageLayerRecords);
    field(67, self.secondMessageLayerRecords);
    field(26, self.recordsById);
    field(53, self.soundRecords);
    field(28, self.musicPlaying);
    // The music block is written only while music plays.
    if (Fields::kLoading || self.musicPlaying) field(29, self.musicBlock);
}

void CSaveRecords::SaveRecords(CArchive& archive) const {
    CFieldSaver saver(archive);
    VisitFields(*this, saver);
}

bool CSaveRecords::LoadRecords(CArchive& archive) {
    CFieldLoader loader(archive);
    VisitFields(*this, loader);
    return archive.Failed();
}

// Empty maps pass, and so does an empty music block, as in a game saved without music.
bool CSaveRecords::HoldsOnlyRecordedTags() const {
    auto all = [](ESavedBlockKind kind, const auto& blocks) {
        return std::all_of(blocks.begin(), blocks.end(),
                           [kind](const CScriptBlock& block) { return IsSavedBlockAllowed(kind, block); });
    };
    auto allValues = [](ESavedBlockKind kind, const auto& map) {
        return std::all_of(map.begin(), map.end(),
                           [kind](const auto& entry) { return IsSavedBlockAllowed(kind, entry.second); });
    };
    auto allLists = [&all](ESavedBlockKind kind, const auto& map) {
        return std::all_of(map.begin(), map.end(), [&](const auto& entry) { return all(kind, entry.second); });
    };
    // The second message layer records are never run but become the first
    // ones at the next page break.
    return allValues(ESavedBlockKind::MESSAGE_LAYER, messageLayerRecords) &&
           allValues(ESavedBlockKind::MESSAGE_LAYER, secondMessageLayerRecords) &&
           allLists(ESavedBlockKind::TEXT, textRecords) && allLists(ESavedBlockKind::BY_ID, recordsById) &&
           allValues(ESavedBlockKind::SOUND, soundRecords) &&
           (musicBlock.IsEmpty() || IsSavedBlockAllowed(ESavedBlockKind::MUSIC, musicBlock));
}

}  // namespace velmora
