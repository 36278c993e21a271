// The installed fonts a game lists with get_font, through the engine binary.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "games/engine_run.h"
#include "support/temp_dir.h"

namespace {

// The values of name.0, name.1 ... in the dump.
std::vector<std::string> Elements(const std::string& vars, const std::string& name) {
    std::vector<std::string> values;
    const std::regex element("\"" + name + "\\.[0-9]+\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(vars.begin(), vars.end(), element); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    return values;
}

TEST(FontGame, GetFontListsInstalledJapaneseFamilies) {
    const velmora::test::CTempDir work("velmora_font_game_");
    const auto run = velmora::test::RunEngine("fonts", "-frames 2", work.Path() / "save", work.Path(), "run");
    ASSERT_EQ(run.status, 0) << run.err;
    auto has = [](const std::vector<std::string>& v, const std::string& s) { return std::ranges::count(v, s) == 1; };
    const auto all = Elements(run.vars, "t.all");
    const auto mono = Elements(run.vars, "t.mono");
    const auto vert = Elements(run.vars, "t.vert");
    EXPECT_TRUE(velmora::test::HasVar(run.vars, "t.all.size", std::to_string(all.size()))) << run.vars;
    EXPECT_TRUE(has(all, "IPAゴシック")) << run.vars;
    EXPECT_TRUE(has(all, "IPA Pゴシック")) << run.vars;
    EXPECT_TRUE(has(mono, "IPAゴシック")) << run.vars;
    EXPECT_FALSE(has(mono, "IPA Pゴシック")) << run.vars;
    EXPECT_TRUE(has(vert, "@IPAゴシック")) << run.vars;
    EXPECT_EQ(vert.size(), all.size());
}

}  // namespace
