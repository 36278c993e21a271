#include "script/compute.h"

#include <vector>

#include "script/char_scan.h"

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

struct Token {
    int op = 0;  // 0: an operand
    CVariant value;
};

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Applies op to left and right, leaving the result in left. True on failure.
bool Apply(int op, CVariant& left, const CVariant& right) {
    const auto ints = [&](auto f) {
        left.SetInt(f(static_cast<int64_t>(left.ToInt()), static_cast<int64_t>(right.ToInt())));
    };
    switch (op) {
    case kOpMul: ints([](int64_t a, int64_t b) { return Wrap(a * b); }); return false;
    case kOpDiv:
    case kOpMod: {
        const int64_t a = left.ToInt(), b = right.ToInt();
        if (b == 0) return true;
        left.SetInt(Wrap(op == kOpDiv ? a / b : a % b));
        return false;
    }
    case kOpAdd:
        if (left.IsNumeric() && right.IsNumeric()) {
            ints([](int64_t a, int64_t b) { return Wrap(a + b); });
        } else {
            std::string a = left.ToString(), b = right.ToString();
            if (a.size() + b.size() > CCompute::kMaxStringBytes) return true;
            left.SetString(a + b);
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
        left.SetInt((op == kOpEqual) == equal ? 1 : 0);
        return false;
    }
    case kOpAnd: ints([](int64_t a, int64_t b) { return a != 0 && b != 0; }); return false;
    case kOpOr: ints([](int64_t a, int64_t b) { return a != 0 || b != 0; }); return false;
    default: return true;
    }
}

class CEvaluator {
public:
    CEvaluator(CCompute& variables, std::string_view text)
        : m_variables(variables), m_p(text.data()), m_end(text.data() + text.size()) {}

    std::optional<CVariant> Run() { return Expression(0); }

private:
    bool IsQuote(char c) const { return m_variables.Quotes().count(c) != 0; }

    // Bytes of the whole character at m_p.
    size_t CharAtCursor() const {
        return CharLength(std::string_view(m_p, static_cast<size_t>(m_end - m_p)), m_variables.Encoding());
    }

    // Scans up to a ")" (consumed) or the end, then reduces.
    std::optional<CVariant> Expression(int depth) {
        if (depth > CCompute::kMaxDepth) return std::nullopt;
        std::vector<Token> tokens;
        const auto operandAllowed = [&] { return tokens.empty() || tokens.back().op != 0; };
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
                if (!tokens.empty()) {
                    if (tokens.back().op == 0) return std::nullopt;
                    // An operator at the start or after another operator is a sign.
                    if (tokens.size() == 1 || tokens[tokens.size() - 2].op != 0) {
                        const int sign = tokens.back().op;
                        if (sign != kOpAdd && sign != kOpSub) return std::nullopt;
                        tokens.pop_back();
                        tokens.push_back({0, CVariant(sign == kOpSub ? -number : number)});
                        continue;
                    }
                }
                tokens.push_back({0, CVariant(number)});
                continue;
            }
            if (IsQuote(c)) {
                std::string text;
                if (ReadString(text)) continue;  // unterminated: no token
                if (!operandAllowed()) return std::nullopt;
                tokens.push_back({0, CVariant(std::move(text))});
                continue;
            }
            int length = 0;
            if (const int op = OperatorAt(m_p, m_end, length)) {
                m_p += length;
                tokens.push_back({op, CVariant()});
                continue;
            }
            if (c == '(') {
                ++m_p;
                std::optional<CVariant> inner = Expression(depth + 1);
                if (!inner || !operandAllowed()) return std::nullopt;
                tokens.push_back({0, std::move(*inner)});
                continue;
            }
            std::optional<CVariant> variable = ReadVariable(depth);
            if (!variable || !operandAllowed()) return std::nullopt;
            tokens.push_back({0, std::move(*variable)});
        }
        return Reduce(tokens);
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

    // A variable name, with "(...)" parts replaced by their values; an absent
    // variable is created as 0.
    std::optional<CVariant> ReadVariable(int depth) {
        std::string name;
        int length = 0;
        while (m_p < m_end) {
            const char c = *m_p;
            if (IsWhite(c) || c == ')' || OperatorAt(m_p, m_end, length) != 0) break;
            if (IsQuote(c)) return std::nullopt;
            if (c == '(') {
                ++m_p;
                std::optional<CVariant> inner = Expression(depth + 1);
                if (!inner) return std::nullopt;
                name += inner->ToString();
                continue;
            }
            const size_t n = CharAtCursor();
            name.append(m_p, n);
            m_p += n;
        }
        CVariant* v = m_variables.Find(name);
        if (!v) {
            m_variables.SetInt(name, 0);
            v = m_variables.Find(name);
            if (!v) return CVariant(0);
        }
        return *v;
    }

    static std::optional<CVariant> Reduce(std::vector<Token>& tokens) {
        if (tokens.empty()) return std::nullopt;
        for (const int mask : kPasses) {
            size_t w = 0;
            for (size_t r = 0; r < tokens.size(); ++r) {
                if (tokens[r].op & mask) {
                    if (w == 0 || tokens[w - 1].op != 0 || r + 1 >= tokens.size() || tokens[r + 1].op != 0)
                        return std::nullopt;
                    if (Apply(tokens[r].op, tokens[w - 1].value, tokens[r + 1].value)) return std::nullopt;
                    ++r;
                } else {
                    if (w != r) tokens[w] = std::move(tokens[r]);
                    ++w;
                }
            }
            tokens.resize(w);
        }
        if (tokens.size() != 1 || tokens[0].op != 0) return std::nullopt;
        return std::move(tokens[0].value);
    }

    CCompute& m_variables;
    const char* m_p;
    const char* m_end;
};

}  // namespace

std::optional<CVariant> CCompute::Compute(std::string_view expression) { return CEvaluator(*this, expression).Run(); }

std::string CCompute::Evaluate(std::string_view expression) {
    std::optional<CVariant> result = Compute(expression);
    return result ? result->ToString() : std::string();
}

}  // namespace velmora
