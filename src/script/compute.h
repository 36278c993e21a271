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

    CCompute() = default;

    // Characters that delimit string literals (none until added; the engine
    // adds the single quote).
    void AddQuote(char quote) { quotes_.insert(quote); }
    const std::set<char>& Quotes() const { return quotes_; }

    void SetEncoding(int encoding) { encoding_ = encoding; }
    int Encoding() const { return encoding_; }

    // The value of the expression as text; "" when it is invalid.
    std::string Evaluate(std::string_view expression);
    // The value itself; nullopt when the expression is invalid.
    std::optional<CVariant> Compute(std::string_view expression);

protected:
    std::set<char> quotes_;
    int encoding_ = ENCODING_SJIS;
};

}  // namespace velmora
