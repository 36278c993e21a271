// Text pages that cannot fit their message layer. Each page is laid out by
// the engine's own text layer, with the settings the scripts give, wherever
// the layer's size, its font and what is already on the page are certain:
// a script is followed in order from the game's start or from a page end,
// and whatever could come in from elsewhere (a label, a branch, a call, a
// macro, a parameter computed at run time) makes what it may change unknown
// until literal tags set it again; in a game with Lua code nothing is
// certain. Only fonts the game itself holds (font
// files and pre-rendered fonts) count as known; installed fonts differ from
// one machine to the next.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "file/file_factory.h"
#include "graphics/graphic_loader.h"
#include "graphics/surface.h"
#include "script/velmora_parser.h"
#include "text/font_property.h"
#include "text/font_renderer.h"
#include "text/text_layer.h"

namespace velmora::check {

class CPageCheck {
public:
    // A page that overflows (a warning), text that is dropped or can never
    // show (errors).
    using Report = std::function<void(const std::string& script, int line, bool error, std::string message)>;

    // engineTags: every tag name the engine knows; other names are macros.
    CPageCheck(int encoding, const std::set<std::string, std::less<>>& engineTags, Report report);
    CPageCheck(const CPageCheck&) = delete;
    CPageCheck& operator=(const CPageCheck&) = delete;
    ~CPageCheck();

    // Learns what the game may change anywhere: every script of the game,
    // before the first Check.
    void Survey(const CParsedScript& parsed);
    // Follows one script in order. gameStart: the game starts at its first
    // block and nothing else enters there.
    void Check(const std::string& script, const CParsedScript& parsed, bool gameStart);

private:
    // A font property and the layout parameters whose values are not known.
    struct SProperty {
        CFontProperty value;
        std::set<std::string, std::less<>> unknown;
    };
    struct SLayer {
        std::shared_ptr<CTextLayer> text;
        std::deque<SProperty> stack;
        // Popping the last entry leaves an unknown property (the stack's
        // depth is not known).
        bool bottomless = false;
        bool pageKnown = false;
        // Line-breaking characters and open indents.
        bool rulesKnown = false;
    };
    enum class ERuby { OFF, ON, UNKNOWN };

    void Start();
    void Forget();
    SProperty UnknownProperty() const;
    SLayer& Layer(const std::string& name);
    SLayer& Current() { return Layer(m_current); }
    void ChangeLayer(const std::string& name);
    void PageUnknown(SLayer& layer) const;
    void Apply(SProperty& property, const CScriptBlock& block) const;
    // Gives the layer the current property; false when the layout would
    // rest on something unknown.
    bool Prepare(SLayer& layer);
    // After text went onto a page: what does not fit is reported, a font
    // that is not the game's makes the page unknown.
    void AfterText(SLayer& layer, int result, const std::string& script, const CScriptBlock& block);
    void Print(const std::string& script, const CScriptBlock& block);
    void EndRuby(const std::string& script, const CScriptBlock& block);
    void Run(const std::string& script, const CScriptBlock& block);

    class CUnknownFont;

    int m_encoding;
    const std::set<std::string, std::less<>>& m_engineTags;
    Report m_report;
    CVelmoraPackFileFactory m_files;
    CGraphicLoaders m_loaders{m_files};
    CSurfaceFactory m_surfaces;
    std::shared_ptr<CUnknownFont> m_unknownFont;
    std::shared_ptr<CFontRenderer> m_fonts;

    // What the game changes somewhere.
    std::set<std::string, std::less<>> m_mutable;
    bool m_usesIndent = false;
    bool m_usesProhibit = false;
    bool m_usesLayers = false;
    // Nothing is certain in a game with Lua code.
    bool m_runsLua = false;
    // Some ruby is still open where the flow breaks.
    bool m_rubySpansFlow = false;
    std::set<std::string, std::less<>> m_enteredLabels;
    bool m_anyLabelEntered = false;

    // The state where the walk stands.
    bool m_fresh = false;
    std::map<std::string, SLayer> m_layers;
    std::string m_current;
    std::deque<std::string> m_chgmsgStack;
    bool m_chgmsgBottomless = false;
    int m_chgmsgCounter = 0;
    SProperty m_default;
    ERuby m_ruby = ERuby::OFF;
    std::string m_rubyBase;
    std::string m_rubyText;
};

}  // namespace velmora::check
