// The expression evaluator over a variable store: integer and string
// literals, variables, parentheses and the operators
// * / % + - < > <= >= == != && ||, in six precedence levels.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/encoding.h"
#include "script/variables.h"

namespace velmora {

struct SExpressionProgram;

class CCompute : public CVariables {
public:
    // Nesting of parentheses deeper than this makes an expression invalid.
    static constexpr int kMaxDepth = 128;
    // Longest string a script can build (by "+", implode ...); a longer
    // result is an error, not an allocation that ends the process.
    static constexpr size_t kMaxStringBytes = 64u << 20;
    // Most elements one array function makes (explode).
    static constexpr size_t kMaxArrayElements = 1u << 20;

    // Expressions kept scanned; past this many the kept ones are dropped.
    // Longer texts (mostly built at run time) are scanned each time.
    static constexpr size_t kMaxKeptPrograms = 4096;
    static constexpr size_t kMaxKeptLength = 1024;

    CCompute() = default;

    // Characters that delimit string literals (none until added; the engine
    // adds the single quote).
    void AddQuote(char quote);
    const std::set<char>& Quotes() const { return m_quotes; }
    void SetQuotes(std::set<char> quotes);

    void SetEncoding(int encoding);
    int Encoding() const { return m_encoding; }

    // The value of the expression as text; "" when it is invalid.
    std::string Evaluate(std::string_view expression);
    // The value itself; nullopt when the expression is invalid.
    std::optional<CVariant> Compute(std::string_view expression);

private:
    struct SHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // The kept scanned form of the expression, scanned now when not kept.
    // Quotes and encoding decide the scan, so changing them drops what is kept.
    const SExpressionProgram& Program(std::string_view expression);
    std::unique_ptr<SExpressionProgram> Scan(std::string_view expression) const;

    // Dropping what is kept.
    void ForgetPrograms();

    std::set<char> m_quotes;
    int m_encoding = ENCODING_SJIS;
    // Shared: copies of a store keep using the programs, which never change.
    std::unordered_map<std::string, std::shared_ptr<const SExpressionProgram>, SHash, std::equal_to<>> m_programs;
    // The programs found last, by a hash of their text, in front of the
    // table: a loop evaluates the same few texts over and over.
    struct SRecent {
        std::string text;
        std::shared_ptr<const SExpressionProgram> program;
    };
    static constexpr size_t kRecent = 32;
    std::array<SRecent, kRecent> m_recent;
};

}  // namespace velmora
