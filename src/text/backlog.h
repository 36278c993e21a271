// The pages the player has read, kept as the blocks that printed them and
// shown again by replaying those blocks into message layers: one page at a
// time in a message layer (the page view), or all pages stacked in the
// backlog itself when it is bound into the layer tree (the scroll view),
// where only the pages in view are built.
#pragma once

#include <array>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "file/archive.h"
#include "layer/display_object.h"
#include "script/script_block.h"
#include "text/font_property.h"
#include "text/text_layer.h"
#include "text/tween_info.h"

namespace velmora {

// What the backlog needs from the engine.
class IBacklogHost {
public:
    virtual ~IBacklogHost() = default;
    // Plays a stored `voice` block again as a sound effect.
    virtual void PlayVoice(const CScriptBlock& block) = 0;
    // The screen in the coordinates the layer tree is drawn in.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // The message layer stored pages are built from in the scroll view
    // (null when there is none).
    virtual std::shared_ptr<CTextLayer> TemplateLayer() = 0;
};

class CBackLog : public CDisplayObject, public ISerializable {
public:
    static constexpr size_t kMaxPages = 100;

    class CPage : public ISerializable {
    public:
        int left = 0, top = 0, right = -1, bottom = -1;
        std::string annotation;
        // Built only while the page is in the displayed range.
        std::shared_ptr<CTextLayer> layer;
        int offset = 0;

        int Height() const { return bottom - top + 1; }
        void Save(CArchive& archive) const override;
        void Load(CArchive& archive) override;
    };

    using FontState = std::deque<CFontProperty>;
    using PageBlocks = std::vector<CScriptBlock>;
    // The four text effect lists, in saved order.
    enum ETweenList { DOWN_IN, DOWN_OUT, UP_IN, UP_OUT, TWEEN_LIST_COUNT };

    explicit CBackLog(IBacklogHost& host);
    CBackLog(const CBackLog&) = delete;
    CBackLog& operator=(const CBackLog&) = delete;
    ~CBackLog() override;

    // The page that `rp` ends: font is the layer's font stack at the end of
    // the page, blocks what the page executed (kept, or what is kept of it).
    void AddPage(CTextLayer& layer, const FontState& font, PageBlocks blocks, bool includeFont,
                 const std::string& annotation);
    // Page view. True when it refuses (no layer, no pages).
    bool Open(std::shared_ptr<CTextLayer> layer);
    // True when stepping forward from the newest page or without a view
    // layer: the engine closes the backlog then.
    bool Step(bool back, bool forward);
    void Close();
    void Clear();
    static void ReplayPage(CTextLayer& layer, bool resetTop, const FontState& font, const PageBlocks& blocks,
                           IBacklogHost& host);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetDisplayedMin() const { return m_displayedMin; }
    int GetDisplayedMax() const { return m_displayedMax; }
    int GetScrollMax() const { return m_scrollMax; }
    // Null for an index out of range.
    const CPage* GetPage(int index) const;
    const PageBlocks* GetPageBlocks(int index) const;
    const FontState* GetFontState(int index) const;
    void SetMarginTop(int margin) { m_marginTop = margin; }
    void SetMarginMiddle(int margin) { m_marginMiddle = margin; }
    void SetMarginBottom(int margin) { m_marginBottom = margin; }
    std::list<CTweenInfo>& Tweens(ETweenList list) { return m_tweens[list]; }

    // The scroll view.
    void SetY(int y) override;
    void OnRender(const CMatrix2D& world, float alpha, int changes) override;
    void OnInput(const CMatrix2D& world, float alpha, int changes) override;
    // Stacks the pages from top: each page's offset, its rectangle moved
    // down by it; the total height.
    static int LayoutPages(std::deque<CPage>& pages, int top, int middle, int bottom);

    // Ids 7 pages, 1 font states, 2 page blocks, 3-6 the effect lists.
    void Save(CArchive& archive) const override;
    // Loads what is sound: a queue that breaks off keeps the pages read
    // before the break, unequal queues are cut to the shortest, and only
    // the newest kMaxPages are kept. Which tags stored pages may hold is
    // the loader's to check.
    void Load(CArchive& archive) override;

private:
    void BuildPage(int index);
    void ReleasePage(int index);
    bool IsPageVisible(int index, float top, float bottom) const;
    void ShowViewPage(ETweenList list);

    IBacklogHost& m_host;
    std::deque<CPage> m_pages;
    std::deque<FontState> m_fontStates;
    std::deque<PageBlocks> m_pageBlocks;
    int m_marginTop = 0, m_marginMiddle = 0, m_marginBottom = 0;
    int m_displayedMin = -1, m_displayedMax = -1;
    int m_scrollMax = 0;
    std::shared_ptr<CTextLayer> m_viewLayer;
    std::array<std::list<CTweenInfo>, TWEEN_LIST_COUNT> m_tweens;
};

}  // namespace velmora
