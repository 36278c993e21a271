#include "script/compute.h"

#include "script/expression_program.h"

namespace velmora {

void CCompute::AddQuote(char quote) {
    if (m_quotes.insert(quote).second) m_programs.clear();
}

void CCompute::SetQuotes(std::set<char> quotes) {
    m_quotes = std::move(quotes);
    m_programs.clear();
}

void CCompute::SetEncoding(int encoding) {
    if (encoding == m_encoding) return;
    m_encoding = encoding;
    m_programs.clear();
}

const SExpressionProgram& CCompute::Program(std::string_view expression) {
    if (auto it = m_programs.find(expression); it != m_programs.end()) return *it->second;
    // Texts built at run time can be new every time: keep the cache bounded.
    if (m_programs.size() >= kMaxKeptPrograms) m_programs.clear();
    std::shared_ptr<const SExpressionProgram> program = Scan(expression);
    return *m_programs.emplace(std::string(expression), std::move(program)).first->second;
}

std::unique_ptr<SExpressionProgram> CCompute::Scan(std::string_view expression) const {
    return CompileExpression(expression, SExpressionSyntax{m_quotes, m_encoding, kMaxDepth});
}

std::optional<CVariant> CCompute::Compute(std::string_view expression) {
    if (expression.size() > kMaxKeptLength) return RunExpression(*Scan(expression), *this);
    return RunExpression(Program(expression), *this);
}

std::string CCompute::Evaluate(std::string_view expression) {
    std::optional<CVariant> result = Compute(expression);
    return result ? result->ToString() : std::string();
}

}  // namespace velmora
