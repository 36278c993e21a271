// The installed fonts a game lists with get_font, through the engine binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "games/engine_run.h"
#include "support/temp_dir.h"

namespace {

// The values of name.0, name.1 ... in the dump (none of them holds a quote).
std::vector<std::string> Elements(const std::string& vars, const std::string& name) {
    std::vector<std::string> values;
    // The opening quote and the dot keep out longer names that merely end in this one.
    const std::string key = "\"" + name + ".";
    for (size_t at = vars.find(key); at != std::string::npos; at = vars.find(key, at + 1)) {
        size_t i = at + key.size();
        const size_t digits = i;
        while (i < vars.size() && vars[i] >= '0' && vars[i] <= '9') ++i;
        // Skips entries such as name.size, which have no digits after the dot, and deeper names,
        // where the digits are not followed directly by the closing quote and a string value.
        if (i == digits || vars.compare(i, 4, "\": \"") != 0) continue;
        const size_t end = vars.find('"', i + 4);
        if (end != std::string::npos) values.push_back(vars.substr(i + 4, end - i - 4));
    }
    return values;
}

TEST(FontGame, GetFontListsInstalledJapaneseFamilies) {
    const velmora::test::CTempDir work("velmora_font_game_");
    const auto run = velmora::test::RunEngine("fonts", "-frames 2", work.Path() / "save", work.Path(), "run");
    ASSERT_EQ(run.status, 0) << run.err;
    // Exactly one match, so a family listed twice fails as well.
    auto has = [](const std::vector<std::string>& v, const std::string& s) { return std::ranges::count(v, s) == 1; };
    const auto all = Elements(run.vars, "t.all");
    const auto mono = Elements(run.vars, "t.mono");
    const auto vert = Elements(run.vars, "t.vert");
    // Compares the size the script sees with the number of elements parsed from the dump, so
    // neither can miss an entry unnoticed.
    EXPECT_TRUE(velmora::test::HasVar(run.vars, "t.all.size", std::to_string(all.size()))) << run.vars;
    EXPECT_TRUE(has(all, "IPAゴシック")) << run.vars;
    EXPECT_TRUE(has(all, "IPA Pゴシック")) << run.vars;
    EXPECT_TRUE(has(mono, "IPAゴシック")) << run.vars;
    // The proportional family is in the full list but must not pass as monospaced.
    EXPECT_FALSE(has(mono, "IPA Pゴシック")) << run.vars;
    EXPECT_TRUE(has(vert, "@IPAゴシック")) << run.vars;
    // Vertical names carry a leading @, and their list must be as long as the full one.
    EXPECT_EQ(vert.size(), all.size());
}

}  // namespace
