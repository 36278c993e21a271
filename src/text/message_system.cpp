/*
 * Carries out the message tags of a script on whichever text layer is current, and keeps in
 * m_state what has to last from one tag to the next: a font stack per layer, the layers to return
 * to and a ruby being gathered. Attach has to run before the tags or ApplyFontStacks, since it
 * sets the host they use without a check. Text handlers such as Print and Font change the layer
 * and then hand their block to the host for recording, except in a replay. Text that does not fit
 * the page goes back to the host as new blocks through RunNext.
 */
#include "text/message_system.h"

#include "base/log.h"
#include "text/linkable_text_layer.h"

namespace velmora {

namespace {

// A key that is present with an empty value counts as on; only a missing key or "0" is off.
bool IsOn(const CScriptBlock& block, const char* key) { return block.Has(key) && block.Get(key) != "0"; }

}  // namespace

std::set<std::string> SplitCharSet(std::string_view text, int encoding) {
    std::set<std::string> chars;
    for (auto& c : SplitChars(text, encoding)) chars.insert(std::move(c));
    return chars;
}

std::map<std::string, std::string> SplitIndentPairs(std::string_view text, int encoding) {
    const auto chars = SplitChars(text, encoding);
    std::map<std::string, std::string> pairs;
    for (size_t i = 0; i + 1 < chars.size(); i += 2) pairs[chars[i]] = chars[i + 1];
    return pairs;
}

// The state is replaced even without a host. The default layer "" comes last in the loop, so it is
// the selected one on return.
void CMessageSystem::Reset(int encoding) {
    m_state = SMessageState();
    m_state.defaultProperty = CFontProperty(encoding);
    if (!m_host) return;
    for (const char* name : {"backlog", ""}) {
        m_host->SelectLayer(name, 0);
        m_state.fontStacks[name] = {m_state.defaultProperty};
        UseProperty(m_state.defaultProperty);
    }
}

// UseProperty reaches only the current layer, so each layer is selected in turn and the one that
// was current is selected again at the end.
void CMessageSystem::ApplyFontStacks() {
    const std::string current = m_host->CurrentLayerName();
    for (const auto& [name, stack] : m_state.fontStacks) {
        if (stack.empty()) continue;
        m_host->SelectLayer(name, 0);
        UseProperty(stack.back());
    }
    m_host->SelectLayer(current, 0);
}

// The result is never empty, so callers may use back() unchecked. The reference stays valid while
// stacks for other layers are added, because std::map does not move its elements.
std::deque<CFontProperty>& CMessageSystem::CurrentStack() {
    auto& stack = m_state.fontStacks[m_host->CurrentLayerName()];
    if (stack.empty()) stack.push_back(m_state.defaultProperty);
    return stack;
}

void CMessageSystem::UseProperty(const CFontProperty& property) {
    if (CTextLayer* layer = m_host->CurrentLayer()) layer->SetFontProperty(property);
}

// A replay runs blocks that were recorded before; recording them again would double them.
void CMessageSystem::Record(const CScriptBlock& block, bool replay) {
    if (!replay) m_host->RecordText(block);
}

void CMessageSystem::LogOverflow(const CScriptBlock& block, std::string_view rest) {
    Log(2, "%sメッセージレイヤーがあふれました。(%s)", m_host->Where(block).c_str(), m_host->ToUtf8(rest).c_str());
}

void CMessageSystem::LogNeverFits(const CScriptBlock& block, std::string_view rest) {
    Log(2, "%sこのシナリオブロックは単体で一行に収まらないため無視されます。(%s)", m_host->Where(block).c_str(),
        m_host->ToUtf8(rest).c_str());
}

// The handlers capture this, so the object must outlive them as well as the host.
void CMessageSystem::Attach(IMessageHost& host, const TagRegistrar& registrar) {
    m_host = &host;
    registrar("print", [this](CScriptBlock& b, bool replay) { Print(b, replay); });
    registrar("rt", [this](CScriptBlock& b, bool replay) {
        if (CTextLayer* layer = m_host->CurrentLayer()) layer->NewLine();
        Record(b, replay);
    });
    registrar("rp", [this](CScriptBlock& b, bool replay) { PageBreak(b, replay); });
    registrar("ruby", [this](CScriptBlock& b, bool) {
        // A nested ruby is refused and the first one goes on collecting. The tag is not recorded
        // here, because EndRuby records the whole group once it has been placed.
        if (m_state.rubyCollecting) {
            Log(1, "%s[%s] rubyタグは二重にできません。", m_host->Where(b).c_str(), b.name.c_str());
            return;
        }
        m_state.rubyCollecting = true;
        m_state.rubyBase.clear();
        m_state.rubyText = b.Get("text");
    });
    registrar("/ruby", [this](CScriptBlock& b, bool replay) { EndRuby(b, replay); });
    registrar("indent", [this](CScriptBlock& b, bool replay) {
        CTextLayer* layer = m_host->CurrentLayer();
        if (!layer) return;
        layer->SetIndent(SplitIndentPairs(b.Get("pair"), layer->GetEncoding()), IsOn(b, "nest"));
        Record(b, replay);
    });
    registrar("prohibit", [this](CScriptBlock& b, bool replay) {
        CTextLayer* layer = m_host->CurrentLayer();
        if (!layer) return;
        layer->SetProhibit(SplitCharSet(b.Get("head"), layer->GetEncoding()),
                           SplitCharSet(b.Get("foot"), layer->GetEncoding()));
        Record(b, replay);
    });
    registrar("font", [this](CScriptBlock& b, bool replay) { Font(b, replay); });
    registrar("/font", [this](CScriptBlock& b, bool replay) { EndFont(b, replay); });
    registrar("fontinit", [this](CScriptBlock& b, bool replay) { FontInit(b, replay); });
    // Changes only the default. Layers that already have a stack keep their font until fontinit;
    // layers entered for the first time start with the new one.
    registrar("fontdefault", [this](CScriptBlock& b, bool) { m_state.defaultProperty.Apply(b.params); });
    registrar("chgmsg", [this](CScriptBlock& b, bool replay) { ChangeLayer(b, replay); });
    registrar("/chgmsg", [this](CScriptBlock& b, bool replay) { BackLayer(b, replay); });
    registrar("link", [this](CScriptBlock& b, bool replay) {
        auto* layer = dynamic_cast<CLinkableTextLayer*>(m_host->CurrentLayer());
        if (!layer) return;
        CScriptBlock action;
        action.name = "link";
        action.params = b.params;
        // The script is fixed now, since another one may be current by the time the link is
        // chosen.
        if (!action.Has("file")) action.params.Set("file", m_host->CurrentScript());
        IMessageHost* engine = m_host;
        // The action is captured by copy because it runs long after this handler, and its block b,
        // are done.
        layer->StartLink([engine, action] { engine->RunLinkAction(action); });
        Record(b, replay);
    });
    registrar("/link", [this](CScriptBlock& b, bool replay) {
        if (auto* layer = dynamic_cast<CLinkableTextLayer*>(m_host->CurrentLayer())) layer->EndLink();
        Record(b, replay);
    });
    for (const char* name : {"linkreset", "linkenable"})
        registrar(name, [this](CScriptBlock&, bool) {
            if (CTextLayer* layer = m_host->CurrentLayer()) layer->EnableLinks();
        });
    registrar("linkdisable", [this](CScriptBlock&, bool) {
        if (CTextLayer* layer = m_host->CurrentLayer()) layer->DisableLinks();
    });
    for (const auto& [name, list] : {std::pair{"scein", ESceneList::SHOW}, std::pair{"sceout", ESceneList::HIDE}}) {
        registrar(name, [this, list = list](CScriptBlock&, bool) {
            CTextLayer* layer = m_host->CurrentLayer();
            if (!layer) return;
            // A reveal still running is ended first, so that the scene effect starts from fully
            // shown text.
            layer->FinishShowAndInvalidate();
            layer->Show(m_host->SceneTweens(list), false);
        });
    }
}

void CMessageSystem::Print(CScriptBlock& block, bool replay) {
    const std::string data(block.Get("data"));
    // Text inside a ruby is only gathered, neither laid out nor recorded; EndRuby does both for
    // the joined text.
    if (m_state.rubyCollecting) {
        m_state.rubyBase += data;
        return;
    }
    CTextLayer* layer = m_host->CurrentLayer();
    if (!layer) return;
    size_t rest = 0;
    const int result = layer->AddText(data, rest);
    if (result >= 0) {
        Record(block, replay);
        return;
    }
    // On failure rest is the byte offset where layout stopped. With 10 bytes of data and rest 6,
    // the first 6 are on the page and the last 4 remain.
    const std::string printed = data.substr(0, rest);
    const std::string remaining = data.substr(rest);
    // Text that fits no line is dropped, since a fresh page would not help and retrying would
    // repeat without end.
    if (result == CTextLayer::kNeverFits) {
        LogNeverFits(block, remaining);
    } else {
        LogOverflow(block, remaining);
        m_host->Variables().SetInt("s.overflowed", 1);
        CScriptBlock wait;
        wait.name = "@";
        CScriptBlock page;
        page.name = "rp";
        CScriptBlock more;
        more.name = "print";
        more.params.Set("data", remaining);
        // A wait, a page break and a print of the remainder, in this order, so that the reader
        // sees the full page before it is cleared.
        m_host->RunNext({wait, page, more});
    }
    // Only the part that was placed is recorded; the remainder is recorded by its own print block.
    if (!replay && !printed.empty()) {
        CScriptBlock part = block;
        part.params.Set("data", printed);
        m_host->RecordText(part);
    }
}

void CMessageSystem::PageBreak(CScriptBlock& block, bool replay) {
    CTextLayer* layer = m_host->CurrentLayer();
    // The finished page is closed in the backlog and the records before it is cleared, even if
    // there is no layer. The font stack goes along as it stands at the break.
    if (!replay) {
        m_host->EndPageBacklog(block, CurrentStack());
        m_host->EndPageRecords(CurrentStack());
    }
    if (!layer) return;
    layer->ClearPage(m_host->SceneTweens(m_host->IsFastForward() ? ESceneList::NONE : ESceneList::OUT));
}

void CMessageSystem::EndRuby(CScriptBlock& block, bool replay) {
    if (!m_state.rubyCollecting) {
        Log(1, "%s[%s] 対になるrubyタグが見つかりません。", m_host->Where(block).c_str(), block.name.c_str());
        return;
    }
    CTextLayer* layer = m_host->CurrentLayer();
    if (!layer) return;
    // Base and ruby go in as one unit, so a page break cannot separate them.
    const int result = layer->AddChar(m_state.rubyBase, m_state.rubyText);
    if (result == CTextLayer::kPageFull) {
        LogOverflow(block, m_state.rubyBase);
        m_host->Variables().SetInt("s.overflowed", 1);
        CScriptBlock wait;
        wait.name = "@";
        CScriptBlock page;
        page.name = "rp";
        // The same block runs again after the page break. rubyCollecting, the base and the ruby
        // text are left as they are, so the second attempt finds them.
        m_host->RunNext({wait, page, block});
        return;
    }
    if (result == CTextLayer::kNeverFits) {
        LogNeverFits(block, m_state.rubyBase);
        m_state.rubyCollecting = false;
        return;
    }
    m_state.rubyCollecting = false;
    if (!replay) {
        // The base and ruby go with the block, so that a replay needs no
        // `ruby` before it.
        CScriptBlock open;
        open.name = "ruby";
        open.params.Set("text", m_state.rubyText);
        CScriptBlock base;
        base.name = "print";
        base.params.Set("data", m_state.rubyBase);
        // For a ruby "r" over the prints "a" and "b", the records are ruby "r", print "ab" and
        // this block: one print, however many were gathered.
        m_host->RecordText(open);
        m_host->RecordText(base);
        m_host->RecordText(block);
    }
}

void CMessageSystem::Font(CScriptBlock& block, bool replay) {
    auto& stack = CurrentStack();
    // Starts from a copy of the top, so attributes the tag does not name carry over.
    CFontProperty property = stack.back();
    property.Apply(block.params);
    // By default the font is pushed and a later /font undoes it. With stack "0" it replaces the
    // top, and no /font should follow for it.
    if (!block.Has("stack") || block.Get("stack") != "0")
        stack.push_back(property);
    else
        stack.back() = property;
    UseProperty(property);
    Record(block, replay);
}

void CMessageSystem::EndFont(CScriptBlock& block, bool replay) {
    auto& stack = CurrentStack();
    // The bottom entry is the layer's base font and is never popped.
    if (stack.size() <= 1) {
        Log(3, "%s[%s] 対になるfontタグが見つかりません。", m_host->Where(block).c_str(), block.name.c_str());
        return;
    }
    stack.pop_back();
    UseProperty(stack.back());
    Record(block, replay);
}

void CMessageSystem::FontInit(CScriptBlock& block, bool replay) {
    // Drops all open font tags of this layer at once, so a /font after this finds nothing to
    // close.
    CurrentStack() = {m_state.defaultProperty};
    UseProperty(m_state.defaultProperty);
    Record(block, replay);
}

// SelectLayer has to come first, because the default font is given to the current layer. A layer
// entered before keeps its stack and font.
void CMessageSystem::EnterLayer(const CScriptBlock& block, const std::string& name) {
    if (!m_state.fontStacks.count(name)) {
        m_state.fontStacks[name] = {m_state.defaultProperty};
        UseProperty(m_state.defaultProperty);
    }
    m_host->Variables().SetString("s.current_message_layer", name);
    Log(3, "%s[%s] メッセージレイヤーが %s に変更されました。", m_host->Where(block).c_str(), block.name.c_str(),
        m_host->ToUtf8(name).c_str());
}

void CMessageSystem::ChangeLayer(CScriptBlock& block, bool replay) {
    m_host->RemoveGlyph();
    // The old name is pushed before SelectLayer changes it. Only an explicit stack "0" leaves it
    // out.
    if (block.Get("stack") != "0" || !block.Has("stack")) m_state.chgmsgStack.push_back(m_host->CurrentLayerName());
    // Without an id the counter supplies the name: "0", then "1", and so on.
    const std::string name = block.Has("id") ? std::string(block.Get("id")) : std::to_string(m_state.chgmsgCounter++);
    int attach = 0;
    // Three cases: 0 when the tag does not say, 1 for layered, -1 for explicitly not layered.
    if (block.Has("layered")) attach = block.Get("layered") != "0" ? 1 : -1;
    m_host->SelectLayer(name, attach);
    EnterLayer(block, name);
    if (!replay) {
        // A load makes the layer again, in the tree or not, without a stack.
        CScriptBlock made = block;
        // The name is written out because a generated one would otherwise take a new counter value
        // on load.
        made.params.Set("id", name);
        made.params.Set("stack", "0");
        m_host->RecordMessageLayer(name, made);
    }
}

void CMessageSystem::BackLayer(CScriptBlock& block, bool) {
    m_host->RemoveGlyph();
    if (m_state.chgmsgStack.empty()) {
        Log(3, "%s[%s] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。",
            m_host->Where(block).c_str(), block.name.c_str(), m_host->ToUtf8(m_host->CurrentLayerName()).c_str());
        return;
    }
    // Copied before pop_back destroys the entry.
    const std::string name = m_state.chgmsgStack.back();
    m_state.chgmsgStack.pop_back();
    m_host->SelectLayer(name, 0);
    EnterLayer(block, name);
}

}  // namespace velmora
