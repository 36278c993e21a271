/*
 * Evaluates expression texts by compiling them into programs, keeping those, and running them
 * against this variable store. Compute tries a small array of recent programs, then the table, and
 * scans only when both miss; a change of quotes or encoding empties both, as they shape the scan.
 */
#include "script/compute.h"

#include "base/slot_hash.h"
#include "script/expression_program.h"

namespace velmora {

void CCompute::AddQuote(char quote) {
    if (m_quotes.insert(quote).second) ForgetPrograms();
}

void CCompute::SetQuotes(std::set<char> quotes) {
    m_quotes = std::move(quotes);
    ForgetPrograms();
}

void CCompute::SetEncoding(int encoding) {
    if (encoding == m_encoding) return;
    m_encoding = encoding;
    ForgetPrograms();
}

void CCompute::ForgetPrograms() {
    m_programs.clear();
    // The recent slots share ownership of their programs, so clearing the table alone would leave
    // old scans in use.
    for (SRecent& recent : m_recent) recent.program.reset();
}

const SExpressionProgram& CCompute::Program(std::string_view expression) {
    SRecent& recent = m_recent[SlotHash(expression) % kRecent];
    // Different texts can fall into the same slot, so the text itself is compared as well.
    if (recent.program && recent.text == expression) return *recent.program;
    std::shared_ptr<const SExpressionProgram> program;
    if (auto it = m_programs.find(expression); it != m_programs.end()) {
        program = it->second;
    } else {
        // Texts built at run time can be new every time: keep the cache bounded.
        if (m_programs.size() >= kMaxKeptPrograms) ForgetPrograms();
        program = m_programs.emplace(std::string(expression), Scan(expression)).first->second;
    }
    recent.text.assign(expression);
    recent.program = std::move(program);
    return *recent.program;
}

std::unique_ptr<SExpressionProgram> CCompute::Scan(std::string_view expression) const {
    return CompileExpression(expression, SExpressionSyntax{m_quotes, m_encoding, kMaxDepth});
}

std::optional<CVariant> CCompute::Compute(std::string_view expression) {
    // A text of 1025 bytes is scanned for this one run; the temporary program lives until
    // RunExpression returns.
    if (expression.size() > kMaxKeptLength) return RunExpression(*Scan(expression), *this);
    return RunExpression(Program(expression), *this);
}

std::string CCompute::Evaluate(std::string_view expression) {
    std::optional<CVariant> result = Compute(expression);
    return result ? std::move(*result).TakeString() : std::string();
}

}  // namespace velmora
