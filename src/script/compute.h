// The expression evaluator over a variable store: integer and string
// literals, variables, parentheses and the operators
// * / % + - < > <= >= == != && ||, in six precedence levels.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/encoding.h"
#include "script/variables.h"

namespace velmora {

class CCompute : public CVariables {
public:
    // Nesting of parentheses deeper than this makes an expression invalid.
    static constexpr int kMaxDepth = 128;
    // Longest string a script can build (by "+", implode ...); a longer
    // result is an error, not an allocation that ends the process.
    static constexpr size_t kMaxStringBytes = 64u << 20;
    // Most elements one array function makes (explode).
    static constexpr size_t kMaxArrayElements = 1u << 20;

    CCompute() = default;

    // Characters that delimit string literals (none until added; the engine
    // adds the single quote).
    void AddQuote(char quote) { m_quotes.insert(quote); }
    const std::set<char>& Quotes() const { return m_quotes; }

    void SetEncoding(int encoding) { m_encoding = encoding; }
    int Encoding() const { return m_encoding; }

    // The value of the expression as text; "" when it is invalid.
    std::string Evaluate(std::string_view expression);
    // The value itself; nullopt when the expression is invalid.
    std::optional<CVariant> Compute(std::string_view expression);

protected:
    std::set<char> m_quotes;
    int m_encoding = ENCODING_SJIS;
};

}  // namespace velmora
