// An expression scanned once into steps, run against the variables as often
// as needed. Running gives exactly what scanning and evaluating the text
// each time gave, absent variables created as 0 in the same cases.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/variant.h"

namespace velmora {

class CVariables;

struct SExpressionProgram;

struct SExpressionNamePart {
    std::string text;
    // A "(...)" part, replaced by its value.
    std::unique_ptr<SExpressionProgram> group;
};

struct SExpressionStep {
    enum Kind : uint8_t { kOperator, kValue, kVariable, kGroup };
    Kind kind = kValue;
    int op = 0;
    CVariant value;
    // A variable's name when it has no "(...)" parts; parts otherwise.
    std::string name;
    std::vector<SExpressionNamePart> parts;
    // The name ran into a quote: its parts run, then the expression fails.
    bool nameInvalid = false;
    std::unique_ptr<SExpressionProgram> group;
};

struct SExpressionProgram {
    std::vector<SExpressionStep> steps;
    // The scan found the expression invalid after these steps.
    bool failed = false;
};

struct SExpressionSyntax {
    const std::set<char>& quotes;
    int encoding;
    int maxDepth;
};

std::unique_ptr<SExpressionProgram> CompileExpression(std::string_view text, const SExpressionSyntax& syntax);
// nullopt when the expression is invalid or an operation fails.
std::optional<CVariant> RunExpression(const SExpressionProgram& program, CVariables& variables);

}  // namespace velmora
