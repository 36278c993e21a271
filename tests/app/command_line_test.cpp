#include "app/command_line.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct SCase {
    std::vector<std::string> words;
    CommandLineTable table;
};

class CommandLine : public ::testing::TestWithParam<SCase> {};

TEST_P(CommandLine, ParsesToTable) { EXPECT_EQ(ParseCommandLine(GetParam().words), GetParam().table); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(SCase{{"/s"}, {{"s", ""}}}, SCase{{"/p", "1234"}, {{"p", "1234"}}},
                      SCase{{"-fsr"}, {{"fsr", ""}}},
                      SCase{{"first", "second word"}, {{"0", "first"}, {"1", "second word"}}},
                      SCase{{"/c:123"}, {{"c:123", ""}}},
                      // An option followed by another option has an empty value.
                      SCase{{"-headless", "-frames", "10"}, {{"headless", ""}, {"frames", "10"}}},
                      // Absolute paths are values and words, not switches.
                      SCase{{"-game", "/home/me/game", "/tmp/x/y"}, {{"game", "/home/me/game"}, {"0", "/tmp/x/y"}}},
                      // Options that take a value take the next word, whatever it is.
                      SCase{{"-game", "/name", "-headless"}, {{"game", "/name"}, {"headless", ""}}},
                      SCase{{"-savedir", "/x", "-dumpvars", "/v.json", "-screenshot", "-s.png"},
                            {{"savedir", "/x"}, {"dumpvars", "/v.json"}, {"screenshot", "-s.png"}}},
                      SCase{{"-input", "-", "-audiodump", "/a.wav", "-frames", "/3"},
                            {{"input", "-"}, {"audiodump", "/a.wav"}, {"frames", "/3"}}},
                      SCase{{"-debugmode", "-1", "-debuglevel", "/2"}, {{"debugmode", "-1"}, {"debuglevel", "/2"}}},
                      SCase{{"-game"}, {{"game", ""}}},
                      // Case-sensitive keys; a repeated key keeps the last value.
                      SCase{{"/S", "/s", "-a", "1", "-a", "2"}, {{"S", ""}, {"s", ""}, {"a", "2"}}}));

}  // namespace
}  // namespace velmora
