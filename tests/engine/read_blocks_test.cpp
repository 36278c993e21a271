#include "engine/read_blocks.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Marks, loads of other sets and saves in random order, each checked
// against a plain map of sets.
TEST(ReadBlocks, AgreesWithTheSetsAfterEveryChange) {
    const std::vector<std::string> scripts = {"main.iet", "sub.iet", ""};
    const std::vector<int> positions = {0, 1, 2, 63, 64, 65, 200, -1, (1 << 24) - 1, 1 << 24, 1 << 30};
    std::mt19937 random(7);
    CReadBlocks read;
    std::map<std::string, std::set<int>> model;
    for (int step = 0; step < 4000; ++step) {
        const std::string& script = scripts[random() % scripts.size()];
        switch (random() % 8) {
        case 0: {
            // A load: the whole map is replaced, its nodes freed.
            std::map<std::string, std::set<int>> loaded;
            for (const std::string& name : scripts)
                if (random() % 2) loaded[name] = {positions[random() % positions.size()], 2};
            read.Change() = loaded;
            model = loaded;
            break;
        }
        case 1:
            // A save reaches the sets the same way and changes nothing.
            ASSERT_EQ(read.Change(), model);
            break;
        default: {
            const int position = positions[random() % positions.size()];
            ASSERT_EQ(read.MarkRead(script, position), model[script].insert(position).second)
                << "step " << step << " " << script << " " << position;
        }
        }
        ASSERT_EQ(read.All(), model) << "step " << step;
    }
}

}  // namespace
}  // namespace velmora
