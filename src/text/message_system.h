// The message-layer tags: text and page breaks, ruby, indents and line-
// breaking rules, the font property stacks, the change of message layer and
// the scene effects. The state a game starts with is SMessageState.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/tag_handler.h"
#include "text/font_property.h"
#include "text/message_host.h"

namespace velmora {

struct SMessageState {
    CFontProperty defaultProperty;
    // Per message layer; the top (back) is the layer's property.
    std::map<std::string, std::deque<CFontProperty>> fontStacks;
    std::vector<std::string> chgmsgStack;
    int chgmsgCounter = 0;
    bool rubyCollecting = false;
    std::string rubyBase;
    std::string rubyText;
};

class CMessageSystem {
public:
    // Hands the tags to registrar; they call back into host, which outlives
    // them.
    void Attach(IMessageHost& host, const TagRegistrar& registrar);
    // A game starts: the default property in the script encoding, given to
    // the default message layer and "backlog" (the stage made both).
    void Reset(int encoding);
    SMessageState& State() { return m_state; }
    // Gives every message layer with a stack the top of it (after a load).
    void ApplyFontStacks();

private:
    void Print(CScriptBlock& block, bool replay);
    void PageBreak(CScriptBlock& block, bool replay);
    void EndRuby(CScriptBlock& block, bool replay);
    void Font(CScriptBlock& block, bool replay);
    void EndFont(CScriptBlock& block, bool replay);
    void FontInit(CScriptBlock& block, bool replay);
    void ChangeLayer(CScriptBlock& block, bool replay);
    void BackLayer(CScriptBlock& block, bool replay);
    void Record(const CScriptBlock& block, bool replay);
    void LogOverflow(const CScriptBlock& block, std::string_view rest);
    void LogNeverFits(const CScriptBlock& block, std::string_view rest);
    std::deque<CFontProperty>& CurrentStack();
    // Makes the property current on the current layer.
    void UseProperty(const CFontProperty& property);
    // After the layer changed: the new name, first-time defaults, message.
    void EnterLayer(const CScriptBlock& block, const std::string& name);

    IMessageHost* m_host = nullptr;
    SMessageState m_state;
};

// "ab" -> "a", "b" (multi-byte aware), as a set.
std::set<std::string> SplitCharSet(std::string_view text, int encoding);
// The indent pairs of "pair": characters two by two, opener -> closer (an
// odd last character is ignored).
std::map<std::string, std::string> SplitIndentPairs(std::string_view text, int encoding);

}  // namespace velmora
