#include "page_check.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "graphics/picture_loaders.h"
#include "text/font_sources.h"
#include "text/message_system.h"
#include "text/system_font.h"

namespace velmora::check {

namespace {

using namespace std::string_view_literals;

// The font parameters that change where text breaks and how tall its lines
// are; the others only move, colour or turn what is laid out.
constexpr std::string_view kLayoutParams[] = {
    "width"sv,       "height"sv,      "face"sv,    "rubyface"sv,    "size"sv,  "rubysize"sv, "spacetop"sv,
    "spacemiddle"sv, "spacebottom"sv, "kerning"sv, "rubykerning"sv, "style"sv, "hung"sv};

// Faces whose value is not known: no font source can open this name, so the
// stand-in for installed fonts draws it.
constexpr const char* kUnknownFace = "\x01unknown face";

// The name of a message layer that cannot be named here.
constexpr const char* kUnknownLayer = "\x01unknown layer";

bool IsLayoutParam(std::string_view key) {
    for (std::string_view p : kLayoutParams)
        if (p == key) return true;
    return false;
}

// Lua code can run tags from its hooks every frame and take tags out of
// the script with its tag filter.
bool RunsLua(std::string_view tag) { return tag == "lua" || tag == "calllua"; }

bool IsComputed(std::string_view value) { return !value.empty() && value[0] == '$'; }

// Tags after which the script may go on in a state that this walk cannot
// follow: jumps and branches, calls, code, loading, and what works on
// message layers from outside the text tags.
bool BreaksFlow(std::string_view tag) {
    static constexpr std::string_view kTags[] = {
        "\vgoto"sv,       "jump"sv,         "call"sv,    "return"sv,     "exit"sv,       "stop"sv,
        "if"sv,           "elseif"sv,       "loop"sv,    "tag"sv,        "exec"sv,       "reset"sv,
        "load"sv,         "lua"sv,          "calllua"sv, "callnative"sv, "unison"sv,     "backlog"sv,
        "backloglayer"sv, "writebacklog"sv, "ime"sv,     "dialog"sv,     "debugreload"sv};
    for (std::string_view t : kTags)
        if (t == tag) return true;
    return false;
}

// Tags that build other tags at run time: any setting may change anywhere.
bool MakesTags(std::string_view tag) { return tag == "tag" || RunsLua(tag); }

}  // namespace

// Stands in for the installed fonts, which differ between machines: it
// accepts every face, draws nothing and remembers that it was asked.
class CPageCheck::CUnknownFont : public CFont {
public:
    bool Create(std::string_view, int, int size, bool, bool, bool) override {
        if (size <= 0 || size > 255) return true;
        m_size = static_cast<uint8_t>(size);
        return false;
    }
    bool GetGlyph(int, CGlyphBitmap&) override {
        m_asked = true;
        return true;
    }
    // Whether a glyph was asked for since the last call.
    bool TakeAsked() { return std::exchange(m_asked, false); }

private:
    bool m_asked = false;
};

CPageCheck::CPageCheck(int encoding, const std::set<std::string, std::less<>>& engineTags, Report report)
    : m_encoding(encoding), m_engineTags(engineTags), m_report(std::move(report)) {
    AddPictureLoaders(m_loaders);
    // The engine's sources, with the installed fonts left out.
    auto sources = MakeFontSources(m_files, m_loaders);
    m_unknownFont = std::make_shared<CUnknownFont>();
    for (auto& source : sources)
        if (std::dynamic_pointer_cast<CSystemFont>(source)) source = m_unknownFont;
    m_fonts = std::make_shared<CFontRenderer>(std::move(sources), m_surfaces);
}

CPageCheck::~CPageCheck() = default;

void CPageCheck::Survey(const CParsedScript& parsed) {
    std::set<size_t> labelled;
    for (const auto& [label, index] : parsed.labels) labelled.insert(static_cast<size_t>(index));
    bool rubyOpen = false;
    for (size_t i = 0; i < parsed.blocks.size(); ++i) {
        const CScriptBlock& block = parsed.blocks[i];
        const std::string& tag = block.name;
        if (rubyOpen && (labelled.count(i) || BreaksFlow(tag) || !m_engineTags.count(tag))) m_rubySpansFlow = true;
        if (tag == "ruby") rubyOpen = true;
        if (tag == "/ruby") rubyOpen = false;
        if (tag == "font" || tag == "fontdefault") {
            for (const auto& [key, value] : block.params)
                if (IsLayoutParam(key)) m_mutable.insert(std::string(key));
        }
        m_usesIndent |= tag == "indent";
        m_usesProhibit |= tag == "prohibit";
        m_usesLayers |= tag == "chgmsg" || tag == "/chgmsg";
        m_runsLua |= RunsLua(tag);
        if (MakesTags(tag)) {
            for (std::string_view key : kLayoutParams) m_mutable.emplace(key);
            m_usesIndent = m_usesProhibit = m_usesLayers = true;
            m_anyLabelEntered = true;
        }
        // A macro tag enters the label of its name.
        m_enteredLabels.insert(tag);
        if (block.Has("label")) {
            const std::string label(block.Get("label"));
            if (IsComputed(label))
                m_anyLabelEntered = true;
            else
                m_enteredLabels.insert(label);
        }
    }
    m_rubySpansFlow |= rubyOpen;
}

CPageCheck::SProperty CPageCheck::UnknownProperty() const {
    // What no script changes keeps its default everywhere.
    return {CFontProperty(m_encoding), m_mutable};
}

void CPageCheck::Start() {
    m_fresh = true;
    m_layers.clear();
    m_default = {CFontProperty(m_encoding), {}};
    m_chgmsgStack.clear();
    m_chgmsgBottomless = false;
    m_chgmsgCounter = 0;
    m_ruby = ERuby::OFF;
    // The layers a game starts with.
    (void)Layer("backlog");
    m_current.clear();
    (void)Current();
}

void CPageCheck::Forget() {
    m_fresh = false;
    for (auto& [name, layer] : m_layers) {
        layer.stack = {UnknownProperty()};
        layer.bottomless = true;
        layer.pageKnown = false;
        layer.rulesKnown = !m_usesIndent && !m_usesProhibit;
    }
    m_default = UnknownProperty();
    m_ruby = m_rubySpansFlow ? ERuby::UNKNOWN : ERuby::OFF;
    if (m_usesLayers) {
        m_layers.erase(kUnknownLayer);
        m_current = kUnknownLayer;
        m_chgmsgStack.clear();
        m_chgmsgBottomless = true;
    }
}

CPageCheck::SLayer& CPageCheck::Layer(const std::string& name) {
    auto [it, made] = m_layers.try_emplace(name);
    SLayer& layer = it->second;
    if (!made) return layer;
    layer.text = std::make_shared<CTextLayer>(m_fonts, nullptr, nullptr);
    layer.text->SetEncoding(m_encoding);
    if (m_fresh && name != kUnknownLayer) {
        // Made now: empty, with the default property.
        layer.stack = {m_default};
        layer.pageKnown = true;
        layer.rulesKnown = true;
    } else {
        layer.stack = {UnknownProperty()};
        layer.bottomless = true;
        layer.rulesKnown = !m_usesIndent && !m_usesProhibit;
    }
    return layer;
}

void CPageCheck::ChangeLayer(const std::string& name) {
    // A layer that cannot be named cannot be come back to.
    if (m_current == kUnknownLayer) m_layers.erase(kUnknownLayer);
    m_current = name;
    (void)Current();
}

void CPageCheck::PageUnknown(SLayer& layer) const {
    layer.pageKnown = false;
    // Text not followed may have opened an indent that outlives the page.
    if (m_usesIndent) layer.rulesKnown = false;
}

void CPageCheck::Apply(SProperty& property, const CScriptBlock& block) const {
    CTagParams given;
    for (const auto& [key, value] : block.params) {
        if (!IsLayoutParam(key)) continue;
        if (IsComputed(value)) {
            property.unknown.insert(std::string(key));
            continue;
        }
        given.Set(key, value);
        // Style words are added to the style, so an unknown one stays so.
        if (key != "style") property.unknown.erase(std::string(key));
    }
    property.value.Apply(given);
}

bool CPageCheck::Prepare(SLayer& layer) {
    const SProperty& top = layer.stack.back();
    if (!layer.rulesKnown) return false;
    CFontProperty property = top.value;
    for (const std::string& key : top.unknown) {
        if (key == "face")
            property.face = kUnknownFace;
        else if (key == "rubyface")
            property.rubyFace = kUnknownFace;
        else
            return false;
    }
    layer.text->SetFontProperty(property);
    (void)m_unknownFont->TakeAsked();
    return true;
}

void CPageCheck::AfterText(SLayer& layer, int result, const std::string& script, const CScriptBlock& block) {
    if (m_unknownFont->TakeAsked()) {
        PageUnknown(layer);
        return;
    }
    if (result >= 0) return;
    const CFontProperty& p = layer.text->GetFontProperty();
    const std::string size = " (" + std::to_string(p.width) + "x" + std::to_string(p.height) + ")";
    if (result == CTextLayer::kNeverFits) {
        // The engine drops the rest of the text and goes on on this page.
        m_report(script, block.line, true, "text wider than the message layer's page is dropped" + size);
        return;
    }
    const auto& lines = layer.text->GetLines();
    if (layer.text->GetCharCount() == 0 && lines.size() == 1 && lines.front()->IsEmpty()) {
        // Each new page would overflow again at once.
        m_report(script, block.line, true, "text taller than the message layer's page never shows" + size);
    } else {
        m_report(script, block.line, false, "text overflows the message layer's page" + size);
    }
    PageUnknown(layer);
}

void CPageCheck::Print(const std::string& script, const CScriptBlock& block) {
    const std::string data(block.Get("data"));
    SLayer& layer = Current();
    if (m_ruby == ERuby::ON && !IsComputed(data)) {
        m_rubyBase += data;
        return;
    }
    if (m_ruby != ERuby::OFF || IsComputed(data)) {
        if (m_ruby == ERuby::ON) m_ruby = ERuby::UNKNOWN;
        PageUnknown(layer);
        return;
    }
    if (!layer.pageKnown) return;
    if (!Prepare(layer)) {
        PageUnknown(layer);
        return;
    }
    size_t rest = 0;
    AfterText(layer, layer.text->AddText(data, rest), script, block);
}

void CPageCheck::EndRuby(const std::string& script, const CScriptBlock& block) {
    SLayer& layer = Current();
    const ERuby ruby = std::exchange(m_ruby, ERuby::OFF);
    if (ruby == ERuby::UNKNOWN) PageUnknown(layer);
    if (ruby != ERuby::ON || !layer.pageKnown) return;
    if (!Prepare(layer)) {
        PageUnknown(layer);
        return;
    }
    AfterText(layer, layer.text->AddChar(m_rubyBase, m_rubyText), script, block);
}

void CPageCheck::Run(const std::string& script, const CScriptBlock& block) {
    const std::string& tag = block.name;
    if (tag == "print") {
        Print(script, block);
    } else if (tag == "rt") {
        SLayer& layer = Current();
        if (!layer.pageKnown) return;
        if (Prepare(layer))
            layer.text->NewLine();
        else
            PageUnknown(layer);
    } else if (tag == "rp") {
        SLayer& layer = Current();
        // An open indent starts the new page with a blank as tall as the
        // current property makes it.
        const bool ready = Prepare(layer);
        layer.text->ClearPage();
        layer.pageKnown = ready || !m_usesIndent;
    } else if (tag == "ruby") {
        if (m_ruby == ERuby::OFF) {
            m_ruby = IsComputed(block.Get("text")) ? ERuby::UNKNOWN : ERuby::ON;
            m_rubyBase.clear();
            m_rubyText = block.Get("text");
        }
    } else if (tag == "/ruby") {
        EndRuby(script, block);
    } else if (tag == "indent" || tag == "prohibit") {
        SLayer& layer = Current();
        const int encoding = layer.text->GetEncoding();
        if (IsComputed(block.Get("pair")) || IsComputed(block.Get("head")) || IsComputed(block.Get("foot")) ||
            IsComputed(block.Get("nest"))) {
            layer.rulesKnown = false;
        } else if (tag == "indent") {
            layer.text->SetIndent(SplitIndentPairs(block.Get("pair"), encoding), block.GetBool("nest", false));
        } else {
            layer.text->SetProhibit(SplitCharSet(block.Get("head"), encoding),
                                    SplitCharSet(block.Get("foot"), encoding));
            // Both sets are replaced; without indents nothing else is open.
            if (!m_usesIndent) layer.rulesKnown = true;
        }
    } else if (tag == "font") {
        SLayer& layer = Current();
        SProperty property = layer.stack.back();
        Apply(property, block);
        if (IsComputed(block.Get("stack"))) {
            // Pushed or put in place of the top: only the top is certain.
            layer.stack = {std::move(property)};
            layer.bottomless = true;
        } else if (block.GetBool("stack", true)) {
            layer.stack.push_back(std::move(property));
        } else {
            layer.stack.back() = std::move(property);
        }
    } else if (tag == "/font") {
        SLayer& layer = Current();
        if (layer.stack.size() > 1)
            layer.stack.pop_back();
        else if (layer.bottomless)
            layer.stack = {UnknownProperty()};
    } else if (tag == "fontinit") {
        SLayer& layer = Current();
        layer.stack = {m_default};
        layer.bottomless = false;
    } else if (tag == "fontdefault") {
        Apply(m_default, block);
    } else if (tag == "chgmsg") {
        const std::string stack(block.Get("stack"));
        if (IsComputed(stack)) {
            m_chgmsgStack.clear();
            m_chgmsgBottomless = true;
        } else if (block.GetBool("stack", true)) {
            m_chgmsgStack.push_back(m_current);
        }
        std::string name(block.Get("id"));
        if (!block.Has("id")) name = m_fresh ? std::to_string(m_chgmsgCounter++) : kUnknownLayer;
        ChangeLayer(IsComputed(name) ? kUnknownLayer : name);
    } else if (tag == "/chgmsg") {
        if (!m_chgmsgStack.empty()) {
            const std::string name = m_chgmsgStack.back();
            m_chgmsgStack.pop_back();
            ChangeLayer(name);
        } else if (m_chgmsgBottomless) {
            ChangeLayer(kUnknownLayer);
        }
    }
    if (BreaksFlow(tag) || !m_engineTags.count(tag)) Forget();
}

void CPageCheck::Check(const std::string& script, const CParsedScript& parsed, bool gameStart) {
    if (m_runsLua) return;
    // Where the script may be entered from elsewhere.
    std::set<size_t> entries;
    for (const auto& [label, index] : parsed.labels)
        if (m_anyLabelEntered || m_enteredLabels.count(label)) entries.insert(static_cast<size_t>(index));
    for (const CScriptBlock& block : parsed.blocks)
        if (block.Has(kIndexParam)) entries.insert(static_cast<size_t>(CScriptBlock::ReadInt(block.Get(kIndexParam))));
    Start();
    if (!gameStart) Forget();
    for (size_t i = 0; i < parsed.blocks.size(); ++i) {
        if (entries.count(i)) Forget();
        Run(script, parsed.blocks[i]);
    }
}

}  // namespace velmora::check
