/*
 * Pins down the expression language behind CVelmoraVariables::Evaluate: operators on integers and
 * strings, variables that spring up as zero when read, and an empty string as the result of an
 * invalid expression. Evaluation scans the text and may keep that scan for the next call. Several
 * tests therefore evaluate the same text again, some after changing quotes or encoding, which must
 * not bring back an outdated scan. Single-quoted literals work only after AddQuote. The last test
 * covers ExpandDollar, which evaluates only text that starts with a dollar sign.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/velmora_variables.h"

namespace velmora {
namespace {

struct ExprCase {
    const char* expression;
    const char* result;
};

class Evaluate : public ::testing::TestWithParam<ExprCase> {
protected:
    // Built anew for each case, so variables created by one expression cannot leak into another.
    // With t.i at 2, "f.item.(t.i).count" becomes the name f.item.2.count and gives "seven".
    // "f.item.(9)" must name f.item.9 and give 0, not fall back to "f.item.".
    Evaluate() {
        m_vars.AddQuote('\'');
        m_vars.SetInt("x", 5);
        m_vars.SetString("s", "ab");
        m_vars.SetString("n", "12");
        m_vars.SetInt("t.i", 2);
        m_vars.SetString("f.item.2.count", "seven");
        m_vars.SetString("f.item.", "dot");
    }
    CVelmoraVariables m_vars;
};

TEST_P(Evaluate, Gives) {
    // The first call may also create variables, as "f.item.(9)" does; the second then finds them
    // and must still give the same result.
    EXPECT_EQ(m_vars.Evaluate(GetParam().expression), GetParam().result) << GetParam().expression;
    // Again, from the kept scan.
    EXPECT_EQ(m_vars.Evaluate(GetParam().expression), GetParam().result) << GetParam().expression;
}

// Division truncates toward zero and a remainder takes the sign of its left side. "2<3==1" groups
// as (2<3)==1; the other way, 2<0 would give 0. Quoted digits add as numbers but compare as text,
// so '5'+1 is 6 while '5'=='05' is 0. A minus sign belongs to a number literal only, which makes
// "-x" and "-(2)" invalid. Literals too large clamp to 2147483647, whereas arithmetic wraps:
// 65536*65536 is 2^32 and leaves 0. A surplus closing bracket ends the expression, and a missing
// one is tolerated.
INSTANTIATE_TEST_SUITE_P(
    Table, Evaluate,
    ::testing::Values(ExprCase{"1+2*3", "7"}, ExprCase{"(1+2)*3", "9"}, ExprCase{"7/2", "3"}, ExprCase{"-7/2", "-3"},
                      ExprCase{"7%-2", "1"}, ExprCase{"-7%2", "-1"}, ExprCase{"10-2-3", "5"}, ExprCase{"2<3==1", "1"},
                      ExprCase{"'ab'+1", "ab1"}, ExprCase{"'5'+1", "6"}, ExprCase{"'5'=='05'", "0"},
                      ExprCase{"5==05", "1"}, ExprCase{"1 - -2", "3"}, ExprCase{"1 - +2", "-1"}, ExprCase{"-(2)", ""},
                      ExprCase{"-x", ""}, ExprCase{"1 * -2", "-2"}, ExprCase{"1 < -2", "0"}, ExprCase{"0x1F+1", "32"},
                      ExprCase{"0X10", "16"}, ExprCase{"0x", "0"}, ExprCase{"x*2", "10"}, ExprCase{"s", "ab"},
                      ExprCase{"s+x", "ab5"}, ExprCase{"n+1", "13"}, ExprCase{"n==12", "1"}, ExprCase{"n=='12'", "1"},
                      ExprCase{"s!='ab'", "0"}, ExprCase{"s=='ab'", "1"}, ExprCase{"1&&0", "0"}, ExprCase{"1||0", "1"},
                      ExprCase{"0||0", "0"}, ExprCase{"2&&3", "1"}, ExprCase{"1<2&&2<1||1", "1"}, ExprCase{"3>=3", "1"},
                      ExprCase{"3<=2", "0"}, ExprCase{"3>2", "1"}, ExprCase{"f.item.(t.i).count", "seven"},
                      ExprCase{"f.item.(9)", "0"}, ExprCase{"'a\\'b'", "a'b"}, ExprCase{"'a' + 'b'", "ab"},
                      ExprCase{"\"a\"", "0"}, ExprCase{" ( 1 + 2 ) ", "3"}, ExprCase{"1+2) junk", "3"},
                      ExprCase{"(1+2", "3"}, ExprCase{"", ""}, ExprCase{"   ", ""}, ExprCase{"()", ""},
                      ExprCase{"1+", ""}, ExprCase{"*1", ""}, ExprCase{"1 2", ""}, ExprCase{"1 x", ""},
                      ExprCase{"x 'a'", ""}, ExprCase{"x(1)", "0"}, ExprCase{"1/0", ""}, ExprCase{"1%0", ""},
                      ExprCase{"'abc", ""}, ExprCase{"1+'abc", ""}, ExprCase{"a'b", ""}, ExprCase{"1=1", ""},
                      ExprCase{"1 += 1", ""}, ExprCase{"99999999999999999999", "2147483647"},
                      ExprCase{"-99999999999999999999", "-2147483647"}, ExprCase{"0xFFFFFFFF", "2147483647"},
                      ExprCase{"2147483647+1", "-2147483648"}, ExprCase{"0-2147483647-1", "-2147483648"},
                      ExprCase{"(0-2147483647-1)/-1", "-2147483648"}, ExprCase{"(0-2147483647-1)%-1", "0"},
                      ExprCase{"65536*65536", "0"}));

TEST(Compute, DoubleQuoteIsNoQuoteUnlessAdded) {
    CVelmoraVariables vars;
    EXPECT_EQ(vars.Evaluate("'a'"), "0");  // an unknown variable named 'a'
    // The same text was just scanned without this quote, so adding one must also drop or bypass
    // the kept scan.
    vars.AddQuote('\'');
    EXPECT_EQ(vars.Evaluate("'a'"), "a");
}

TEST(Compute, UndefinedVariableIsCreatedAsZero) {
    CVelmoraVariables vars;
    EXPECT_EQ(vars.Evaluate("f.new+1"), "1");
    ASSERT_NE(vars.Find("f.new"), nullptr);
    EXPECT_FALSE(vars.Find("f.new")->IsString());
    // Creating an f. variable leaves the global flag alone, while merely reading an unknown g.
    // variable sets it, because the read stores a new zero.
    EXPECT_FALSE(vars.IsGlobalDataChanged());
    EXPECT_EQ(vars.Evaluate("g.new"), "0");
    EXPECT_TRUE(vars.IsGlobalDataChanged());
}

TEST(Compute, OperandsAreNotModified) {
    CVelmoraVariables vars;
    vars.AddQuote('\'');
    vars.SetInt("a", 3);
    vars.SetString("b", "x");
    EXPECT_EQ(vars.Evaluate("a+1"), "4");
    EXPECT_EQ(vars.Evaluate("b+'y'"), "xy");
    // Both operands are the same stored string, so the result has to be built apart from it;
    // appending in place would change b.
    EXPECT_EQ(vars.Evaluate("b+b"), "xx");
    EXPECT_EQ(vars.Evaluate("a*a"), "9");
    // The right operand creates a variable while the left is being read.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(vars.Evaluate("a+n" + std::to_string(i)), "3");
    EXPECT_EQ(vars.GetInt("a"), 3);
    EXPECT_EQ(vars.GetString("b"), "x");
}

// An invalid expression still creates the variables read before the point
// where it fails, each time it runs.
TEST(Compute, InvalidExpressionsCreateWhatTheyReadBeforeFailing) {
    // Names are compared in the order All() yields them, not in order of creation: "v1(v2)" must
    // read v2 as 0 first to form v10, yet v10 is listed first. In "f(g h) i" the failure inside
    // the brackets comes before f and i are read, so neither appears. "s/0" has read s by the time
    // the division fails.
    struct Case {
        const char* expression;
        std::vector<std::string> created;
    };
    const Case cases[] = {
        {"a b", {"a", "b"}},       {"(c d) e", {"c", "d"}}, {"f(g h) i", {"g", "h"}},
        {"x 'q'", {"x"}},          {"1 y", {"y"}},          {"p'q", {}},
        {"(m)(n)", {"m", "n"}},    {"k(1)'z' w", {}},       {"1 2 u", {}},
        {"v1(v2)", {"v10", "v2"}}, {"s/0", {"s"}},
    };
    for (const Case& c : cases) {
        CVelmoraVariables vars;
        vars.AddQuote('\'');
        // Creating variables has to belong to running an expression, not to scanning it, or the
        // second round from a kept scan would create nothing.
        for (int run = 0; run < 2; ++run) {
            vars.Delete("");
            (void)vars.Evaluate(c.expression);
            std::vector<std::string> names;
            for (const auto& [name, value] : vars.All()) names.push_back(name);
            EXPECT_EQ(names, c.created) << c.expression << " run " << run;
        }
    }
}

// The encoding decides where a character ends: a kept scan of the other
// encoding must not be reused.
TEST(Compute, EncodingChangeScansAgain) {
    CVelmoraVariables vars;
    vars.SetEncoding(ENCODING_SJIS);
    // 0x81 0x7C is one Shift_JIS character; in UTF-8 the 0x7C is a "|".
    const std::string expression = "v\x81||1";
    // In Shift_JIS the first 0x7C belongs to the character before it, so no "||" remains and the
    // text is an unknown variable worth 0. In UTF-8 both bars form the operator, and the 1 on its
    // right decides the result.
    EXPECT_EQ(vars.Evaluate(expression), "0");
    vars.SetEncoding(ENCODING_UTF8);
    EXPECT_EQ(vars.Evaluate(expression), "1");
    vars.SetEncoding(ENCODING_SJIS);
    EXPECT_EQ(vars.Evaluate(expression), "0");
}

// Kept scans are found again after the table overflowed, and each copy of
// a store keeps the scans of its own quotes.
TEST(Compute, KeptScansSurviveOverflowAndCopies) {
    CVelmoraVariables vars;
    vars.AddQuote('\'');
    vars.SetInt("x", 1);
    for (size_t round = 0; round < 2; ++round) {
        // More distinct texts than the table holds, each with its own result, so a scan found
        // under the wrong text would show. The second round steps by two and asks for only every
        // other one.
        for (size_t i = 0; i < CCompute::kMaxKeptPrograms + 40; i += round + 1) {
            ASSERT_EQ(vars.Evaluate(std::to_string(i) + "+x"), std::to_string(i + 1)) << i;
        }
    }
    EXPECT_EQ(vars.Evaluate("'a'"), "a");
    CVelmoraVariables copy = vars;
    // Removing the quotes from the original must not reach the copy, although both start with the
    // same kept scans.
    vars.SetQuotes({});
    EXPECT_EQ(vars.Evaluate("'a'"), "0");
    EXPECT_EQ(copy.Evaluate("'a'"), "a");
    // Moving hands over the quotes of the source too, so the literal that worked a moment ago is
    // now an unknown variable.
    copy = std::move(vars);
    EXPECT_EQ(copy.Evaluate("'a'"), "0");
}

TEST(Compute, LongExpressionsAreEvaluatedUnkept) {
    CVelmoraVariables vars;
    std::string sum = "1";
    while (sum.size() <= CCompute::kMaxKeptLength) sum += "+1";
    // A sum of n ones has 2n - 1 characters: "1+1+1" is 5 long and (5 + 1) / 2 gives 3.
    const std::string want = std::to_string((sum.size() + 1) / 2);
    EXPECT_EQ(vars.Evaluate(sum), want);
    EXPECT_EQ(vars.Evaluate(sum), want);
}

TEST(Compute, MultibyteStringLiteral) {
    CVelmoraVariables vars;
    vars.AddQuote('\'');
    // Read byte by byte, the 0x5C would escape the closing quote and leave the literal open. The
    // expected text is split in two because a hex escape would otherwise swallow the a as another
    // digit.
    vars.SetEncoding(ENCODING_SJIS);
    // ソ ends in 0x5C: inside a Shift_JIS literal it is no escape.
    EXPECT_EQ(vars.Evaluate("'\x83\x5C'+'a'"),
              "\x83\x5C"
              "a");
}

TEST(Compute, DeepNestingIsInvalidNotACrash) {
    CVelmoraVariables vars;
    // Exactly kMaxDepth brackets must still work, so the limit is inclusive.
    std::string shallow = std::string(CCompute::kMaxDepth, '(') + "1" + std::string(CCompute::kMaxDepth, ')');
    EXPECT_EQ(vars.Evaluate(shallow), "1");
    std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_EQ(vars.Evaluate(deep), "");
    std::string names;
    // The brackets of a computed variable name nest as well and need the same depth limit as plain
    // ones.
    for (int i = 0; i < 100000; ++i) names += "a(";
    EXPECT_EQ(vars.Evaluate(names), "");
}

// Doubling a string in a loop stops at the string cap instead of taking
// all memory.
TEST(Compute, ConcatenationPastTheStringCapIsInvalid) {
    CVelmoraVariables vars;
    vars.AddQuote('\'');
    const std::string half(CCompute::kMaxStringBytes / 2, 'x');
    vars.SetString("a", half);
    EXPECT_EQ(vars.Evaluate("a+a").size(), CCompute::kMaxStringBytes);
    // The sum a+a is exactly at the cap and allowed; one more byte makes the whole expression
    // invalid instead of cutting the string. The next line passes the cap in its last step, from
    // half + 1 to cap + 1.
    EXPECT_EQ(vars.Evaluate("a+a+'y'"), "");
    EXPECT_EQ(vars.Evaluate("'y'+a+a"), "");
}

TEST(Compute, DollarConvention) {
    CVelmoraVariables vars;
    vars.AddQuote('\'');
    vars.SetString("x", "1+1");
    vars.SetInt("f.a", 4);
    EXPECT_EQ(ExpandDollar(vars, "plain"), "plain");
    EXPECT_EQ(ExpandDollar(vars, "$f.a+1"), "5");
    // One dollar sign gives the text stored in x and does not evaluate it. With two, the inner
    // "$x" gives "1+1" first, and that is then evaluated to 2.
    EXPECT_EQ(ExpandDollar(vars, "$x"), "1+1");
    EXPECT_EQ(ExpandDollar(vars, "$$x"), "2");
    EXPECT_EQ(ExpandDollar(vars, "$1+"), "");
    EXPECT_EQ(ExpandDollar(vars, "$"), "");
}

}  // namespace
}  // namespace velmora
