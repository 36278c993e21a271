// The blocks of each script read so far, as saved games keep them, with a
// bit per block of the script being run so that a block read again costs a
// bit test, not a tree walk.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora {

class CReadBlocks {
public:
    using Map = std::map<std::string, std::set<int>>;

    CReadBlocks() = default;
    CReadBlocks(const CReadBlocks&) = delete;
    CReadBlocks& operator=(const CReadBlocks&) = delete;

    // True when the block had not been read before.
    bool MarkRead(const std::string& script, int position);

    const Map& All() const { return m_blocks; }
    // Whoever may change the sets: the bits are rebuilt from them later.
    Map& Change();

private:
    struct SBits {
        std::set<int>* read = nullptr;
        std::vector<uint64_t> words;
    };
    // Blocks past this are looked up in the set: a saved game could name
    // any number, and the bits must not grow with it.
    static constexpr int kMaxBits = 1 << 24;

    SBits& Select(const std::string& script);

    Map m_blocks;
    std::map<std::string, SBits, std::less<>> m_bits;
    std::string m_currentName;
    SBits* m_current = nullptr;
};

}  // namespace velmora
