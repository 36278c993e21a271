// A message layer's text: characters made into glyph layers, grouped into
// blocks (a character or an ASCII word, with its ruby), blocks into lines
// broken at the layer's width with the Japanese line-breaking rules, hanging
// punctuation and indents; lines stacked until the page is full. Text is
// revealed and cleared by tweens on its characters and blocks.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "layer/display_object.h"
#include "layer/tween/tween_set.h"
#include "text/font_property.h"
#include "text/font_renderer.h"
#include "text/tween_info.h"

namespace velmora {

class CTextLayer : public CDisplayObject {
public:
    // Block flags.
    static constexpr int kHeadProhibited = 0x01;
    static constexpr int kFootProhibited = 0x02;
    static constexpr int kOpensIndent = 0x04;
    static constexpr int kClosesIndent = 0x08;
    // The blank that indents a continuation line.
    static constexpr int kIndentSpacer = 0x10;

    // AddText and AddChar results besides the character count.
    static constexpr int kNeverFits = -1;
    static constexpr int kPageFull = -2;

    class COneChar : public CDisplayObject {
    public:
        std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
        void OnRender(const CMatrix2D& world, float alpha, int changes) override;
        void OnInput(const CMatrix2D& world, float alpha, int changes) override;
        bool TakePictureChange() override;
        // The answer for what this class draws, for subclasses drawing no more.
        bool TakeCharChange();

        int sequence = 0;
        int x = 0, y = 0;
        int advance = 0;
        int alpha = 255;
        int xScale = 0x10000, yScale = 0x10000;
        int rotate = 0;
        bool ruby = false;
        std::shared_ptr<ILayer> glyph;
        // Drawn over the glyph (the highlight of a link).
        std::shared_ptr<ILayer> overlay;

    private:
        CDrawnList m_drawn;
    };

    class COneBlock : public CDisplayObject {
    public:
        std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
        void OnRender(const CMatrix2D& world, float alpha, int changes) override;
        void OnInput(const CMatrix2D& world, float alpha, int changes) override;
        bool TakePictureChange() override;
        // The sequence number of its first character; -1 without characters.
        int Sequence() const;

        int width = 0, height = 0;
        int x = 0, y = 0;
        int flags = 0;
        int entireAlpha = 255;
        int entireXScale = 0x10000, entireYScale = 0x10000;
        int entireRotate = 0;
        int style = 0;
        std::vector<std::shared_ptr<COneChar>> chars;
        std::vector<std::shared_ptr<COneChar>> rubyChars;
        std::shared_ptr<IDisplayObject> attached;
        std::string text;

    private:
        CDrawnList m_drawn;
    };

    class COneLine : public CDisplayObject {
    public:
        std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
        void OnRender(const CMatrix2D& world, float alpha, int changes) override;
        void OnInput(const CMatrix2D& world, float alpha, int changes) override;
        bool TakePictureChange() override;
        bool IsEmpty() const { return blocks.empty(); }
        // Empty, or holding only an indent spacer.
        bool IsBlank() const;

        int width = 0, height = 0;
        std::vector<std::shared_ptr<COneBlock>> blocks;
        std::shared_ptr<IDisplayObject> attached;

    private:
        CDrawnList m_drawn;
    };

    using Lines = std::vector<std::shared_ptr<COneLine>>;

    // layers and surfaces may be null (nothing is drawn then).
    CTextLayer(std::shared_ptr<CFontRenderer> fonts, ILayerFactory* layers, ISurfaceFactory* surfaces);
    CTextLayer(const CTextLayer& other);
    CTextLayer& operator=(const CTextLayer&) = delete;
    ~CTextLayer() override;

    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
    int GetWidth() const override { return m_property.width; }
    int GetHeight() const override { return m_property.height; }
    void Render(const CMatrix2D& matrix, float alpha) override;
    void ProcessInput(const CMatrix2D& matrix, float alpha) override;
    void OnRender(const CMatrix2D& world, float alpha, int changes) override;
    void OnInput(const CMatrix2D& world, float alpha, int changes) override;
    bool TakePictureChange() override;

    virtual int GetTextWidth() const;
    virtual int GetTextHeight() const;
    virtual int GetEncoding() const { return m_encoding; }
    // Also resets the prohibit sets to the encoding's defaults.
    virtual void SetEncoding(int encoding);
    // Empty sets take the defaults.
    virtual void SetProhibit(std::set<std::string> head, std::set<std::string> foot);
    virtual void ResetProhibit() { SetProhibit({}, {}); }
    virtual void SetIndent(std::map<std::string, std::string> pairs, bool nest);
    // 0 added, 1 page full.
    virtual int AddBlock(std::shared_ptr<COneBlock> block);
    // The character count, kNeverFits or kPageFull; rest is the byte offset
    // of the unit that failed (the text's size when all was added).
    virtual int AddText(std::string_view text, size_t& rest);
    int AddText(std::string_view text) {
        size_t rest = 0;
        return AddText(text, rest);
    }
    // One block of text with its ruby.
    virtual int AddChar(std::string_view text, std::string_view ruby);
    virtual void NewLine();
    // Attaches a layer after the end of the text (the click-wait glyph);
    // null removes it.
    virtual void PlaceAtTextEnd(std::shared_ptr<IDisplayObject> layer);
    virtual void ClearPage(const std::list<CTweenInfo>& definitions);
    void ClearPage() { ClearPage({}); }
    // Reveals the text added since the last reveal (cont) or all of the
    // page again.
    virtual void Show(const std::list<CTweenInfo>& definitions, bool cont);
    virtual void FinishShow();
    virtual void FinishShowAndInvalidate();
    virtual bool IsShowDone() const;
    virtual bool IsClearDone() const;
    virtual void Layout();

    const CFontProperty& GetFontProperty() const { return m_property; }
    void SetFontProperty(const CFontProperty& property);
    const Lines& GetLines() const { return m_lines; }
    int GetCharCount() const { return m_charCount; }
    int GetRevealedCount() const { return m_revealedCount; }
    const std::shared_ptr<CFontRenderer>& GetFontRenderer() const { return m_fonts; }
    // Links are part of CLinkableTextLayer; these do nothing here.
    virtual void EnableLinks() {}
    virtual void DisableLinks() {}

protected:
    virtual std::shared_ptr<COneLine> CreateLine();
    virtual std::shared_ptr<COneBlock> CreateBlock(std::string_view text, std::string_view ruby);
    virtual std::shared_ptr<COneChar> CreateChar(int code, bool ruby);
    // Numbers the character and gives it its glyph and advance.
    void FillChar(COneChar& c, int code, bool ruby);
    struct SRevealOrder {
        // Per revealed main character and ruby character (page order), and
        // per revealed block.
        std::vector<double> chars, ruby, blocks;
    };
    SRevealOrder CollectRevealOrder(int first) const;
    // The answer for what this class draws, for subclasses drawing no more:
    // changing while a reveal or a clear runs. Lays out due text first.
    bool TakeTextChange();
    // Every character of the page in page order.
    template <class F>
    void ForEachBlock(const Lines& lines, F&& f) const {
        for (const auto& line : lines)
            for (const auto& block : line->blocks) f(*line, block);
    }

    ILayerFactory* m_layers;
    ISurfaceFactory* m_surfaces;

private:
    void FinishLine(COneLine& line) const;
    int FinishedHeight() const;
    std::shared_ptr<COneBlock> IndentSpacer();
    void PlaceIndentSpacer(COneLine& line);
    void ApplyDefinitions(const std::list<CTweenInfo>& definitions, const Lines& lines, int first, CTweenSet& tweens);
    void RemoveAttached();
    bool IsOneChar(std::string_view text) const;

    std::shared_ptr<CFontRenderer> m_fonts;
    CFontProperty m_property;
    std::set<std::string> m_head, m_foot;
    std::map<std::string, std::string> m_indentPairs;
    bool m_nest = false;
    bool m_layoutDone = false;
    bool m_reflow = false;
    bool m_newLine = false;
    std::vector<std::string> m_indentClosers;
    std::vector<int> m_indentX;
    Lines m_lines;
    Lines m_fadingLines;
    int m_charCount = 0;
    int m_revealedCount = 0;
    CTweenSet m_revealTweens;
    CTweenSet m_clearTweens;
    CDrawnList m_drawn;
    int m_encoding = 0;
    std::mt19937 m_random{20130419};
};

// The default head- and foot-prohibited characters of an encoding.
std::set<std::string> DefaultHeadProhibited(int encoding);
std::set<std::string> DefaultFootProhibited(int encoding);
// Splits text into its characters (multi-byte aware).
std::vector<std::string> SplitChars(std::string_view text, int encoding);

}  // namespace velmora
