// Random and mutated input through the parser and the evaluator: nothing may
// crash, hang or read outside its buffer (run under the sanitizers).
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>

#include "base/encoding.h"
#include "file/ini.h"
#include "script/velmora_parser.h"
#include "script/velmora_variables.h"

namespace velmora {
namespace {

const char* const kSeeds[] = {
    "[if exp=\"f.a==1\"]\n1@\n[elseif exp=2]\n[else]\n[/if]\n",
    "[loop]\\\n[/loop]*label\nbg black,500\n",
    "[&autoinsert target=lineend command=\"[l]\"][&scpsupport mode=add char=\x81\x42 command=@]\n\x82\xA0\x81\x42\n",
    "[lua]\nprint('[/lu')\n[/lua]/* c */;x\n//y\n",
    "[&linetag allow=1 prefix=#]\n#bg a,b\n  \\ x\n\t\n",
    "[t a=\"1\" b = 2 c\n d=]",
};

const char* const kExpressions[] = {
    "1+2*3", "(f.a+'x')==f.b", "f.item.(t.i).count", "0x1F-(2)", "'a\\'b'+1", "x<=y||z>=w&&!v", "-1 - -2",
};

// Bytes that matter to the scanners, more often than chance would pick them.
char RandomByte(std::mt19937& random) {
    static const char kSyntaxBytes[] = "[]@*\\\"'=;/\n\r\t ,&()+-<>!|$0x\x81\x5B\xE3\x80";
    if (random() % 3 == 0) return kSyntaxBytes[random() % (sizeof kSyntaxBytes - 1)];
    return static_cast<char>(random() & 0xFF);
}

std::string Mutate(std::string text, std::mt19937& random) {
    const int edits = 1 + random() % 8;
    for (int i = 0; i < edits; ++i) {
        const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 4) {
        case 0: text.insert(text.begin() + at, RandomByte(random)); break;
        case 1:
            if (at < text.size()) text.erase(at, 1 + random() % 4);
            break;
        case 2:
            if (at < text.size()) text[at] = RandomByte(random);
            break;
        default: text.resize(at); break;  // truncation
        }
    }
    return text;
}

// Even rounds mutate a seed; odd ones are random bytes, shorter than maxLength.
std::string Input(int round, std::span<const char* const> seeds, size_t maxLength, std::mt19937& random) {
    if (round % 2 == 0) return Mutate(seeds[random() % seeds.size()], random);
    std::string text(random() % maxLength, '\0');
    for (auto& c : text) c = RandomByte(random);
    return text;
}

TEST(Fuzz, ParserSurvivesAnyBytes) {
    std::mt19937 random(20240601);
    auto ini = std::make_shared<CIni>();
    ini->Parse(std::string_view("[bg]\n0=file\n1=time\n"));
    for (int i = 0; i < 3000; ++i) {
        const std::string source = Input(i, kSeeds, 256, random);
        const int encoding = static_cast<int>(random() % 3);
        CParsedScript result = ParseScript(source, encoding, i % 3 ? ini : nullptr);
        for (const auto& block : result.blocks) {
            // Jump targets never point past the end of the list.
            if (auto it = block.params.Find(kIndexParam); it != block.params.end()) {
                EXPECT_LE(std::stoul(std::string((*it).second)), result.blocks.size()) << i;
            }
        }
        for (const auto& [name, index] : result.labels) EXPECT_LE(static_cast<size_t>(index), result.blocks.size());
    }
}

TEST(Fuzz, EvaluateSurvivesAnyBytes) {
    std::mt19937 random(77);
    CVelmoraVariables vars;
    vars.AddQuote('\'');
    for (int i = 0; i < 5000; ++i) {
        const std::string expression = Input(i, kExpressions, 64, random);
        vars.SetEncoding(static_cast<int>(random() % 3));
        vars.Evaluate(expression);
        ExpandDollar(vars, "$$" + expression);
    }
    // Expressions name variables; the store grew but stays usable.
    vars.SetInt("after", 1);
    EXPECT_EQ(vars.Evaluate("after+1"), "2");
}

TEST(Fuzz, HugeInputsStayBounded) {
    CVelmoraVariables vars;
    EXPECT_EQ(vars.Evaluate(std::string(200000, '9')), "2147483647");
    EXPECT_EQ(vars.Evaluate(std::string(200000, '(')), "");
    EXPECT_EQ(vars.Evaluate(std::string(200000, ')')), "");
    // Unterminated constructs over a large file end at the end.
    const std::string big(1 << 20, 'x');
    EXPECT_TRUE(ParseScript("[t a=\"" + big, ENCODING_UTF8, nullptr).blocks.empty());
    EXPECT_EQ(ParseScript("1/*" + big, ENCODING_UTF8, nullptr).blocks.size(), 1u);
    EXPECT_EQ(ParseScript("[lua]" + big, ENCODING_UTF8, nullptr).blocks.size(), 1u);
    EXPECT_EQ(ParseScript(std::string(100000, '['), ENCODING_UTF8, nullptr).blocks.size(), 0u);
}

}  // namespace
}  // namespace velmora
