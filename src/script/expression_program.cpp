#include "script/expression_program.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "script/char_scan.h"
#include "script/compute.h"

namespace velmora {

namespace {

enum Operator : int {
    kOpMul = 4,
    kOpDiv = 8,
    kOpMod = 16,
    kOpAdd = 32,
    kOpSub = 64,
    kOpLess = 512,
    kOpGreater = 1024,
    kOpLessEqual = 2048,
    kOpGreaterEqual = 4096,
    kOpEqual = 8192,
    kOpNotEqual = 16384,
    kOpAnd = 0x40000,
    kOpOr = 0x80000,
};

// Operators of each precedence level, tightest first.
constexpr int kPasses[] = {
    kOpMul | kOpDiv | kOpMod, kOpAdd | kOpSub, kOpLess | kOpGreater | kOpLessEqual | kOpGreaterEqual,
    kOpEqual | kOpNotEqual,   kOpAnd,          kOpOr,
};

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The operator at p (0 if none) and its length. A second character of "=",
// "&" or "|" only pairs into the listed two-character forms; otherwise it
// keeps the first character from being an operator at all.
int OperatorAt(const char* p, const char* end, int& length) {
    const char c = *p;
    const char next = p + 1 < end ? p[1] : '\0';
    length = 2;
    if (next == '=') {
        switch (c) {
        case '<': return kOpLessEqual;
        case '>': return kOpGreaterEqual;
        case '=': return kOpEqual;
        case '!': return kOpNotEqual;
        default: return 0;
        }
    }
    if (next == '&') return c == '&' ? kOpAnd : 0;
    if (next == '|') return c == '|' ? kOpOr : 0;
    length = 1;
    switch (c) {
    case '*': return kOpMul;
    case '/': return kOpDiv;
    case '%': return kOpMod;
    case '+': return kOpAdd;
    case '-': return kOpSub;
    case '<': return kOpLess;
    case '>': return kOpGreater;
    default: return 0;
    }
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Applies op to left and right, leaving the result in out, which may be
// left itself. True on failure.
bool Apply(int op, const CVariant& left, const CVariant& right, CVariant& out) {
    const auto ints = [&](auto f) {
        out.SetInt(f(static_cast<int64_t>(left.ToInt()), static_cast<int64_t>(right.ToInt())));
    };
    switch (op) {
    case kOpMul: ints([](int64_t a, int64_t b) { return Wrap(a * b); }); return false;
    case kOpDiv:
    case kOpMod: {
        const int64_t a = left.ToInt(), b = right.ToInt();
        if (b == 0) return true;
        out.SetInt(Wrap(op == kOpDiv ? a / b : a % b));
        return false;
    }
    case kOpAdd:
        if (left.IsNumeric() && right.IsNumeric()) {
            ints([](int64_t a, int64_t b) { return Wrap(a + b); });
        } else {
            const std::string& a = left.ToString();
            const std::string& b = right.ToString();
            if (a.size() + b.size() > CCompute::kMaxStringBytes) return true;
            std::string joined;
            joined.reserve(a.size() + b.size());
            joined.append(a).append(b);
            out.SetString(std::move(joined));
        }
        return false;
    case kOpSub: ints([](int64_t a, int64_t b) { return Wrap(a - b); }); return false;
    case kOpLess: ints([](int64_t a, int64_t b) { return a < b; }); return false;
    case kOpGreater: ints([](int64_t a, int64_t b) { return a > b; }); return false;
    case kOpLessEqual: ints([](int64_t a, int64_t b) { return a <= b; }); return false;
    case kOpGreaterEqual: ints([](int64_t a, int64_t b) { return a >= b; }); return false;
    case kOpEqual:
    case kOpNotEqual: {
        bool equal;
        if (!left.IsString() && !right.IsString()) {
            equal = left.ToInt() == right.ToInt();
        } else {
            equal = left.ToString() == right.ToString();
        }
        out.SetInt((op == kOpEqual) == equal ? 1 : 0);
        return false;
    }
    case kOpAnd: ints([](int64_t a, int64_t b) { return a != 0 && b != 0; }); return false;
    case kOpOr: ints([](int64_t a, int64_t b) { return a != 0 || b != 0; }); return false;
    default: return true;
    }
}

// The scan: what the evaluator reads at each character decides the step,
// and where it gave up on the text the program is marked failed.
class CCompiler {
public:
    CCompiler(std::string_view text, const SExpressionSyntax& syntax)
        : m_syntax(syntax), m_p(text.data()), m_end(text.data() + text.size()) {}

    std::unique_ptr<SExpressionProgram> Run() { return Expression(0); }

private:
    bool IsQuote(char c) const { return m_syntax.quotes.count(c) != 0; }

    size_t CharAtCursor() const {
        return CharLength(std::string_view(m_p, static_cast<size_t>(m_end - m_p)), m_syntax.encoding);
    }

    // Scans up to a ")" (consumed) or the end.
    std::unique_ptr<SExpressionProgram> Expression(int depth) {
        auto program = std::make_unique<SExpressionProgram>();
        std::vector<SExpressionStep>& steps = program->steps;
        const auto fail = [&program] {
            program->failed = true;
            return std::move(program);
        };
        if (depth > m_syntax.maxDepth) return fail();
        const auto isOperand = [](const SExpressionStep& step) { return step.kind != SExpressionStep::kOperator; };
        const auto operandAllowed = [&] { return steps.empty() || !isOperand(steps.back()); };
        while (m_p < m_end) {
            const char c = *m_p;
            if (IsWhite(c)) {
                ++m_p;
                continue;
            }
            if (c == ')') {
                ++m_p;
                break;
            }
            if (IsDigit(c)) {
                const int32_t number = ReadNumber();
                if (!steps.empty()) {
                    if (isOperand(steps.back())) return fail();
                    // An operator at the start or after another operator is a sign.
                    if (steps.size() == 1 || !isOperand(steps[steps.size() - 2])) {
                        const int sign = steps.back().op;
                        if (sign != kOpAdd && sign != kOpSub) return fail();
                        steps.pop_back();
                        PushValue(steps, CVariant(sign == kOpSub ? -number : number));
                        continue;
                    }
                }
                PushValue(steps, CVariant(number));
                continue;
            }
            if (IsQuote(c)) {
                std::string text;
                if (ReadString(text)) continue;  // unterminated: no token
                if (!operandAllowed()) return fail();
                PushValue(steps, CVariant(std::move(text)));
                continue;
            }
            int length = 0;
            if (const int op = OperatorAt(m_p, m_end, length)) {
                m_p += length;
                SExpressionStep& step = steps.emplace_back();
                step.kind = SExpressionStep::kOperator;
                step.op = op;
                continue;
            }
            // A group or a variable runs before the check after it, so both
            // stay in the program even when the check fails.
            const bool allowed = operandAllowed();
            if (c == '(') {
                ++m_p;
                SExpressionStep& step = steps.emplace_back();
                step.kind = SExpressionStep::kGroup;
                step.group = Expression(depth + 1);
                if (step.group->failed || !allowed) return fail();
                continue;
            }
            SExpressionStep& step = steps.emplace_back();
            step.kind = SExpressionStep::kVariable;
            if (ReadVariable(step, depth) || !allowed) return fail();
        }
        return program;
    }

    static void PushValue(std::vector<SExpressionStep>& steps, CVariant value) {
        SExpressionStep& step = steps.emplace_back();
        step.kind = SExpressionStep::kValue;
        step.value = std::move(value);
    }

    // Digits, or 0x and hex digits; saturates at the 32-bit maximum.
    int32_t ReadNumber() {
        int64_t value = 0;
        const int64_t limit = 0x7FFFFFFF;
        if (*m_p == '0' && m_p + 1 < m_end && (m_p[1] == 'x' || m_p[1] == 'X')) {
            m_p += 2;
            for (int d; m_p < m_end && (d = DigitValue(*m_p)) < 16; ++m_p) value = std::min(limit, value * 16 + d);
        } else {
            for (; m_p < m_end && IsDigit(*m_p); ++m_p) value = std::min(limit, value * 10 + (*m_p - '0'));
        }
        return static_cast<int32_t>(value);
    }

    // A quoted literal; a backslash takes the next character literally.
    // True when the closing quote never comes.
    bool ReadString(std::string& text) {
        ++m_p;
        while (m_p < m_end) {
            const char c = *m_p;
            if (IsQuote(c)) {
                ++m_p;
                return false;
            }
            if (c == '\\') {
                ++m_p;
                if (m_p >= m_end) break;
            }
            const size_t n = CharAtCursor();
            text.append(m_p, n);
            m_p += n;
        }
        return true;
    }

    // A variable name with its "(...)" parts. True when the expression fails
    // here (the parts read so far still run).
    bool ReadVariable(SExpressionStep& step, int depth) {
        std::string text;
        int length = 0;
        while (m_p < m_end) {
            const char c = *m_p;
            if (IsWhite(c) || c == ')' || OperatorAt(m_p, m_end, length) != 0) break;
            if (IsQuote(c)) {
                step.nameInvalid = true;
                break;
            }
            if (c == '(') {
                ++m_p;
                SExpressionNamePart& part = step.parts.emplace_back();
                part.text = std::move(text);
                text.clear();
                part.group = Expression(depth + 1);
                if (part.group->failed) return true;
                continue;
            }
            const size_t n = CharAtCursor();
            text.append(m_p, n);
            m_p += n;
        }
        if (step.parts.empty()) {
            step.name = std::move(text);
        } else if (!text.empty()) {
            step.parts.emplace_back().text = std::move(text);
        }
        return step.nameInvalid;
    }

    const SExpressionSyntax& m_syntax;
    const char* m_p;
    const char* m_end;
};

struct Token {
    int op = 0;  // 0: an operand
    CVariant value;
};

// The variable's value, where it is; an absent variable is created as 0.
const CVariant* ReadVariable(CVariables& variables, std::string_view name, std::optional<CVariant>& scratch) {
    if (CVariant* v = variables.Find(name)) return v;
    variables.SetInt(name, 0);
    if (CVariant* v = variables.Find(name)) return v;
    return &scratch.emplace(0);
}

// A group, or a variable whose name has "(...)" parts: computed into scratch,
// or for the variable read where it is. Null when running it fails.
const CVariant* ComputedOperand(const SExpressionStep& step, CVariables& variables, std::optional<CVariant>& scratch) {
    if (step.kind == SExpressionStep::kGroup) {
        scratch = RunExpression(*step.group, variables);
        return scratch ? &*scratch : nullptr;
    }
    std::string name;
    for (const SExpressionNamePart& part : step.parts) {
        name += part.text;
        if (!part.group) continue;
        std::optional<CVariant> inner = RunExpression(*part.group, variables);
        if (!inner) return nullptr;
        name += inner->ToString();
    }
    if (step.nameInvalid) return nullptr;
    return ReadVariable(variables, name, scratch);
}

// The step's value where it already is (a literal, a variable), so that it
// need not be copied; else computed into scratch. Null when running it fails.
const CVariant* OperandInPlace(const SExpressionStep& step, CVariables& variables, std::optional<CVariant>& scratch) {
    switch (step.kind) {
    case SExpressionStep::kValue: return &step.value;
    case SExpressionStep::kVariable:
        if (!step.parts.empty()) return ComputedOperand(step, variables, scratch);
        if (step.nameInvalid) return nullptr;
        return ReadVariable(variables, step.name, scratch);
    case SExpressionStep::kGroup: return ComputedOperand(step, variables, scratch);
    default: return nullptr;
    }
}

// The step's value as a copy; nullopt when running it fails.
std::optional<CVariant> Operand(const SExpressionStep& step, CVariables& variables) {
    std::optional<CVariant> scratch;
    const CVariant* value = OperandInPlace(step, variables, scratch);
    if (!value) return std::nullopt;
    if (scratch && value == &*scratch) return scratch;
    return *value;
}

std::optional<CVariant> Reduce(std::span<Token> tokens) {
    size_t n = tokens.size();
    if (n == 0) return std::nullopt;
    for (const int mask : kPasses) {
        size_t w = 0;
        for (size_t r = 0; r < n; ++r) {
            if (tokens[r].op & mask) {
                if (w == 0 || tokens[w - 1].op != 0 || r + 1 >= n || tokens[r + 1].op != 0) return std::nullopt;
                if (Apply(tokens[r].op, tokens[w - 1].value, tokens[r + 1].value, tokens[w - 1].value))
                    return std::nullopt;
                ++r;
            } else {
                if (w != r) tokens[w] = std::move(tokens[r]);
                ++w;
            }
        }
        n = w;
    }
    if (n != 1 || tokens[0].op != 0) return std::nullopt;
    return std::move(tokens[0].value);
}

}  // namespace

std::optional<CVariant> RunExpression(const SExpressionProgram& program, CVariables& variables) {
    const std::vector<SExpressionStep>& steps = program.steps;
    // A lone operand and "a op b" are most of what scripts write: what the
    // reduction would do, without its token list.
    if (!program.failed && steps.size() == 1 && steps[0].kind != SExpressionStep::kOperator)
        return Operand(steps[0], variables);
    if (!program.failed && steps.size() == 3 && steps[0].kind != SExpressionStep::kOperator &&
        steps[1].kind == SExpressionStep::kOperator && steps[2].kind != SExpressionStep::kOperator) {
        // The operands are read where they are: a variable's value stays
        // put while the other operand runs, which can only add variables.
        std::optional<CVariant> leftScratch;
        std::optional<CVariant> rightScratch;
        const CVariant* left = OperandInPlace(steps[0], variables, leftScratch);
        if (!left) return std::nullopt;
        const CVariant* right = OperandInPlace(steps[2], variables, rightScratch);
        std::optional<CVariant> result(std::in_place);
        if (!right || Apply(steps[1].op, *left, *right, *result)) return std::nullopt;
        return result;
    }
    // Most others are a few tokens: those need no heap.
    constexpr size_t kInline = 8;
    std::array<Token, kInline> inlineTokens;
    std::vector<Token> heapTokens;
    std::span<Token> tokens(inlineTokens.data(), program.steps.size());
    if (program.steps.size() > kInline) {
        heapTokens.resize(program.steps.size());
        tokens = heapTokens;
    }
    for (size_t i = 0; i < program.steps.size(); ++i) {
        const SExpressionStep& step = program.steps[i];
        if (step.kind == SExpressionStep::kOperator) {
            tokens[i].op = step.op;
            continue;
        }
        std::optional<CVariant> value = Operand(step, variables);
        if (!value) return std::nullopt;
        tokens[i].value = std::move(*value);
    }
    if (program.failed) return std::nullopt;
    return Reduce(tokens);
}

std::unique_ptr<SExpressionProgram> CompileExpression(std::string_view text, const SExpressionSyntax& syntax) {
    return CCompiler(text, syntax).Run();
}

}  // namespace velmora
