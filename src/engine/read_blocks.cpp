/*
 * Keeps a bit index beside the sets of read blocks and updates both on a new mark. Select builds a
 * script's index from its set on first use, MarkRead answers from it, and Change drops it so that
 * the next mark rebuilds it.
 */
#include "engine/read_blocks.h"

namespace velmora {

CReadBlocks::Map& CReadBlocks::Change() {
    m_bits.clear();
    m_current = nullptr;
    m_currentName.clear();
    return m_blocks;
}

CReadBlocks::SBits& CReadBlocks::Select(const std::string& script) {
    if (m_current && m_currentName == script) return *m_current;
    auto [it, added] = m_bits.try_emplace(script);
    SBits& bits = it->second;
    if (added) {
        // Map nodes do not move, so this pointer stays good as other scripts are added.
        bits.read = &m_blocks[script];
        for (const int position : *bits.read) {
            // The set is sorted: negatives come first, and the first position past the bits ends
            // the walk.
            if (position < 0) continue;
            if (position >= kMaxBits) break;
            const auto word = static_cast<size_t>(position) / 64;
            if (word >= bits.words.size()) bits.words.resize(word + 1);
            bits.words[word] |= uint64_t{1} << (position % 64);
        }
    }
    m_currentName = script;
    m_current = &bits;
    return bits;
}

bool CReadBlocks::MarkRead(const std::string& script, int position) {
    SBits& bits = Select(script);
    if (position < 0 || position >= kMaxBits) return bits.read->insert(position).second;
    // Position 70 gives word 1, bit 6.
    const auto word = static_cast<size_t>(position) / 64;
    const uint64_t bit = uint64_t{1} << (position % 64);
    if (word < bits.words.size() && (bits.words[word] & bit) != 0) return false;
    if (word >= bits.words.size()) bits.words.resize(word + 1);
    bits.words[word] |= bit;
    bits.read->insert(position);
    return true;
}

}  // namespace velmora
