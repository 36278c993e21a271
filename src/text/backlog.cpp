/*
 * Keeps the text pages already shown as script blocks plus font properties, and replays them into
 * text layers when the player looks back. Pages, font states and block lists sit in three parallel
 * queues, so whatever adds or drops an entry must do so in all three. There are two ways of
 * viewing: Open, Step and Close put one page at a time on a given layer, while OnInput and
 * OnRender scroll a column of pages and build layers only for the visible ones. The displayed
 * range drives both, and -1 means that nothing is shown.
 */
#include "text/backlog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/log.h"
#include "text/linkable_text_layer.h"

namespace velmora {

namespace {

// Reads a queue element by element, so that a count that lies or an
// element that breaks off keeps what was read before it.
template <class T>
size_t ReadSoundPrefix(CArchive& archive, int id, std::deque<T>& queue) {
    // Returns the count the archive claims, not the number read, so that Load can report the
    // difference. Read returns true on failure.
    queue.clear();
    uint32_t count = 0;
    if (!archive.Has(id) || archive.Read(id, count)) return 0;
    while (queue.size() < count) {
        T element{};
        if (archive.Read(0, element)) break;
        queue.push_back(std::move(element));
    }
    return count;
}

}  // namespace

// The built layer and the offset are not saved; OnInput makes both again when the column is next
// laid out.
void CBackLog::CPage::Save(CArchive& archive) const {
    archive.Write(0, left);
    archive.Write(1, top);
    archive.Write(2, right);
    archive.Write(3, bottom);
    archive.Write(4, annotation);
}

void CBackLog::CPage::Load(CArchive& archive) {
    // Id 0 is read in sequence: the first value of the data.
    int32_t value = 0;
    if (!archive.Read(0, value)) left = value;
    archive.Read(1, top);
    archive.Read(2, right);
    archive.Read(3, bottom);
    archive.Read(4, annotation);
}

CBackLog::CBackLog(IBacklogHost& host) : m_host(host) {}

CBackLog::~CBackLog() = default;

void CBackLog::AddPage(CTextLayer& layer, const FontState& font, PageBlocks blocks, bool includeFont,
                       const std::string& annotation) {
    // A page without printed text would show as an empty entry, so it is not kept.
    if (std::none_of(blocks.begin(), blocks.end(), [](const CScriptBlock& b) { return b.name == "print"; })) return;
    while (m_pages.size() >= kMaxPages) {
        m_pages.pop_front();
        m_fontStates.pop_front();
        m_pageBlocks.pop_front();
        // Built or displayed page numbers move with the queue.
        if (m_displayedMin >= 0) --m_displayedMin;
        // Without a page view, a range that began at page 0 now begins at -1, which makes the next
        // OnInput lay out the column afresh.
        if (m_displayedMax >= 0) --m_displayedMax;
        // The page view stays on a page that is there.
        if (m_viewLayer && m_displayedMin < 0) m_displayedMin = 0;
    }

    CPolygonList outline;
    layer.CollectOutline(CMatrix2D(), outline, false);
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const CPolygon& polygon : outline)
        for (const CPointF& point : polygon) {
            minX = std::min(minX, point.x);
            minY = std::min(minY, point.y);
            maxX = std::max(maxX, point.x);
            maxY = std::max(maxY, point.y);
        }
    CPage page;
    page.annotation = annotation;
    if (!outline.empty()) {
        // Right and bottom are inclusive: an outline from 20 to 59.5 is 40 pixels high after
        // rounding up, so bottom becomes 39.
        page.right = static_cast<int>(std::ceil(maxX - minX)) - 1;
        page.bottom = static_cast<int>(std::ceil(maxY - minY)) - 1;
    }
    m_pages.push_back(std::move(page));
    // The entry is added even when no font is wanted, to keep the queues parallel; an empty state
    // makes ReplayPage start from the layer's own font.
    m_fontStates.emplace_back();

    if (includeFont) {
        // The properties in force as the page began: one under each font
        // still open at its end, and one for each font opened before it
        // and closed on it.
        size_t open = 0, closedEarlier = 0;
        for (const CScriptBlock& block : blocks) {
            if (block.name == "font") {
                ++open;
            } else if (block.name == "/font") {
                if (open > 0)
                    --open;
                else
                    ++closedEarlier;
            }
        }
        // For the blocks /font, font, print the counts are one closed earlier and one open, so the
        // last three properties are taken, or the whole stack if it is shorter.
        const size_t take = std::min(font.size(), open + closedEarlier + 1);
        m_fontStates.back().assign(font.end() - static_cast<std::ptrdiff_t>(take), font.end());
    } else {
        // With no saved font state the font tags go too, so the page is replayed in the font of
        // the layer it lands on.
        std::erase_if(blocks, [](const CScriptBlock& block) {
            return block.name == "fontinit" || block.name == "font" || block.name == "/font";
        });
    }
    if (!annotation.empty())
        for (CScriptBlock& block : blocks)
            if (block.name == "print") block.params.Set("annotation", annotation);
    m_pageBlocks.push_back(std::move(blocks));
}

// Runs a page's blocks against a layer, using a local font stack whose last entry is the property
// in force. resetTop clears the top value of each property, so a page in the column is placed by
// its offset alone.
void CBackLog::ReplayPage(CTextLayer& layer, bool resetTop, const FontState& font, const PageBlocks& blocks,
                          IBacklogHost& host) {
    FontState stack = font;
    if (resetTop)
        for (CFontProperty& property : stack) property.top = 0;
    if (!stack.empty())
        layer.SetFontProperty(stack.back());
    else
        stack.push_back(layer.GetFontProperty());
    auto* linkable = dynamic_cast<CLinkableTextLayer*>(&layer);
    bool rubyCollecting = false;
    std::string rubyBase, rubyText;
    auto push = [&](const CScriptBlock& block) {
        CFontProperty property = layer.GetFontProperty();
        property.Apply(block.params);
        property.Clamp();
        if (resetTop) property.top = 0;
        // An excluded property is still pushed so that its closing tag finds an entry to pop. As
        // the layer does not take it, a font opened inside does not inherit it either.
        if (!block.IsSet("exclude_backlog")) layer.SetFontProperty(property);
        stack.push_back(std::move(property));
    };
    auto pop = [&] {
        // The lowest entry is never popped, so a closing tag without an opening one changes
        // nothing.
        if (stack.size() < 2) return;
        stack.pop_back();
        layer.SetFontProperty(stack.back());
    };
    for (const CScriptBlock& block : blocks) {
        const std::string& name = block.name;
        if (name == "print") {
            if (rubyCollecting)
                rubyBase += block.Get("data");
            else
                layer.AddText(block.Get("data"));
        } else if (name == "rt") {
            layer.NewLine();
        } else if (name == "font") {
            push(block);
        } else if (name == "/font") {
            pop();
        } else if (name == "ruby") {
            rubyCollecting = true;
            rubyBase.clear();
            rubyText = block.Get("text");
        } else if (name == "/ruby") {
            if (!rubyCollecting) continue;
            layer.AddChar(rubyBase, rubyText);
            rubyCollecting = false;
        } else if (name == "voice") {
            // A voice block may carry font parameters as well, so it pushes a property on any
            // layer, and its closing tag must pop one even where links are not supported.
            push(block);
            if (!linkable) continue;
            IBacklogHost* engine = &host;
            // The link holds plain pointers to the host and the layer, so both must outlive it.
            // The block is copied, since its page may be dropped from the queue before the click.
            linkable->StartLink([engine, linkable, block] {
                engine->PlayVoice(block);
                linkable->EnableLinks();
            });
        } else if (name == "/voice") {
            if (linkable) linkable->EndLink();
            pop();
        }
    }
    layer.FinishShowAndInvalidate();
}

const CBackLog::CPage* CBackLog::GetPage(int index) const {
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return &m_pages[static_cast<size_t>(index)];
}

const CBackLog::PageBlocks* CBackLog::GetPageBlocks(int index) const {
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return &m_pageBlocks[static_cast<size_t>(index)];
}

const CBackLog::FontState* CBackLog::GetFontState(int index) const {
    if (index < 0 || index >= GetPageCount()) return nullptr;
    return &m_fontStates[static_cast<size_t>(index)];
}

// Needs a view layer and a displayed page that exists; Open and Step make sure of both before
// calling.
void CBackLog::ShowViewPage(ETweenList list) {
    const auto index = static_cast<size_t>(m_displayedMin);
    m_viewLayer->ClearPage();
    ReplayPage(*m_viewLayer, false, m_fontStates[index], m_pageBlocks[index], m_host);
    m_viewLayer->Show(m_tweens[list], true);
}

// Returns true when there is nothing to show, otherwise starts at the newest page.
bool CBackLog::Open(std::shared_ptr<CTextLayer> layer) {
    if (!layer || m_pages.empty()) return true;
    m_viewLayer = std::move(layer);
    m_displayedMin = GetPageCount() - 1;
    ShowViewPage(DOWN_IN);
    return false;
}

// Returns true when no view is open or when stepping forward from the newest page. Stepping back
// from the oldest page does nothing and returns false; back wins if both are set.
bool CBackLog::Step(bool back, bool forward) {
    if (!m_viewLayer) return true;
    if (back) {
        if (m_displayedMin > 0) {
            m_viewLayer->ClearPage(m_tweens[DOWN_OUT]);
            --m_displayedMin;
            ShowViewPage(DOWN_IN);
        }
    } else if (forward) {
        if (m_displayedMin >= GetPageCount() - 1) return true;
        m_viewLayer->ClearPage(m_tweens[UP_OUT]);
        ++m_displayedMin;
        ShowViewPage(UP_IN);
    }
    return false;
}

void CBackLog::Close() {
    if (m_viewLayer) {
        m_viewLayer->ClearPage(m_tweens[UP_OUT]);
        m_viewLayer.reset();
        m_displayedMin = -1;
        return;
    }
    // Without a page view it is the column that closes: its layers are released, and the cleared
    // range makes the next OnInput start again at the newest page.
    if (m_displayedMin >= 0)
        for (int i = m_displayedMin; i <= m_displayedMax && i < GetPageCount(); ++i) ReleasePage(i);
    m_displayedMin = m_displayedMax = -1;
    CDisplayObject::SetY(0);
}

void CBackLog::Clear() {
    m_pages.clear();
    m_fontStates.clear();
    m_pageBlocks.clear();
    m_displayedMin = m_displayedMax = -1;
}

void CBackLog::SetY(int y) {
    // m_scrollMax is the lowest position allowed, normally negative: 600 visible of 1500 gives
    // -900, so y stays within -900 to 0. Above 0 the pages all fit and there is nothing to scroll.
    if (m_scrollMax > 0) return;
    CDisplayObject::SetY(std::clamp(y, m_scrollMax, 0));
}

// Stacks the pages from top with middle between them and returns the full height. Heights 40 and
// 30 with top 10, middle 5 and bottom 10 fill 10 to 49 and 55 to 84 and return 100.
int CBackLog::LayoutPages(std::deque<CPage>& pages, int top, int middle, int bottom) {
    int y = top;
    for (CPage& page : pages) {
        const int height = page.Height();
        page.offset = y;
        page.top = y;
        page.bottom = y + height - 1;
        y += height + middle;
    }
    return y + bottom;
}

void CBackLog::BuildPage(int index) {
    CPage& page = m_pages[static_cast<size_t>(index)];
    // A page already built is left alone, so OnInput can call this every frame.
    if (page.layer) return;
    std::shared_ptr<CTextLayer> model = m_host.TemplateLayer();
    // Without a template the page simply has no layer, which is why the loops over the range test
    // for one.
    if (!model) return;
    auto layer = std::dynamic_pointer_cast<CTextLayer>(model->Clone(false));
    if (!layer) return;
    layer->SetEncoding(model->GetEncoding());
    layer->SetFontProperty(model->GetFontProperty());
    ReplayPage(*layer, true, m_fontStates[static_cast<size_t>(index)], m_pageBlocks[static_cast<size_t>(index)],
               m_host);
    layer->SetY(page.offset);
    page.layer = std::move(layer);
}

void CBackLog::ReleasePage(int index) { m_pages[static_cast<size_t>(index)].layer.reset(); }

// Both ends count as visible. The bounds are only meaningful once LayoutPages has placed the
// pages.
bool CBackLog::IsPageVisible(int index, float top, float bottom) const {
    const CPage& page = m_pages[static_cast<size_t>(index)];
    return static_cast<float>(page.bottom) >= top && static_cast<float>(page.top) <= bottom;
}

void CBackLog::OnInput(const CMatrix2D& world, float alpha, int) {
    if (m_viewLayer) return;
    const int count = GetPageCount();
    if (count == 0) return;
    // The screen in the backlog's own coordinates.
    CMatrix2D inverse = world;
    inverse.Invert();
    const auto screenW = static_cast<float>(m_host.ScreenWidth());
    const auto screenH = static_cast<float>(m_host.ScreenHeight());
    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    const CPointF corners[] = {{0.0f, 0.0f}, {screenW, 0.0f}, {0.0f, screenH}, {screenW, screenH}};
    // All four corners are mapped, because a rotated or mirrored backlog can have its top or
    // bottom at any of them.
    for (const CPointF& corner : corners) {
        float lx = 0, ly = 0;
        inverse.TransformPoint(corner.x, corner.y, lx, ly);
        top = std::min(top, ly);
        bottom = std::max(bottom, ly);
    }
    if (m_displayedMin < 0 || m_displayedMax < 0 || m_displayedMax >= count) {
        // Old layers carry positions from an earlier layout, and BuildPage would keep them, so
        // they are dropped before the pages are placed again.
        for (CPage& page : m_pages) page.layer.reset();
        m_displayedMin = m_displayedMax = count - 1;
        const int total = LayoutPages(m_pages, m_marginTop, m_marginMiddle, m_marginBottom);
        BuildPage(m_displayedMax);
        // Placing the column at this position lines its end up with the bottom of the screen, so
        // the newest page shows first.
        m_scrollMax = (static_cast<int>(bottom - top)) - total;
        const int move = m_scrollMax - GetY();
        CDisplayObject::SetY(m_scrollMax);
        // top and bottom were measured before the move. Going from 0 to -900 shifts a view of 0 to
        // 600 to 900 to 1500 in the backlog's coordinates.
        top -= static_cast<float>(move);
        bottom -= static_cast<float>(move);
    }
    // Release pages that left the view, narrowing the range.
    while (m_displayedMin < m_displayedMax && !IsPageVisible(m_displayedMin, top, bottom))
        ReleasePage(m_displayedMin++);
    while (m_displayedMax > m_displayedMin && !IsPageVisible(m_displayedMax, top, bottom))
        ReleasePage(m_displayedMax--);
    // Narrowing stops at one page, which a long scroll can also leave behind. The first visible
    // page then takes over; if only a margin is in view, the old range stays.
    if (m_displayedMin == m_displayedMax && !IsPageVisible(m_displayedMin, top, bottom)) {
        for (int i = 0; i < count; ++i) {
            if (!IsPageVisible(i, top, bottom)) continue;
            ReleasePage(m_displayedMin);
            m_displayedMin = m_displayedMax = i;
            break;
        }
    }
    // From here the range grows page by page in both directions until a neighbour is out of view.
    BuildPage(m_displayedMin);
    while (m_displayedMin > 0 && IsPageVisible(m_displayedMin - 1, top, bottom)) BuildPage(--m_displayedMin);
    while (m_displayedMax < count - 1 && IsPageVisible(m_displayedMax + 1, top, bottom)) BuildPage(++m_displayedMax);
    for (int i = m_displayedMin; i <= m_displayedMax; ++i)
        if (const auto& layer = m_pages[static_cast<size_t>(i)].layer) layer->ProcessInput(world, alpha);
}

void CBackLog::OnRender(const CMatrix2D& world, float alpha, int) {
    // Draws only what OnInput has built, so the column appears once input has been processed.
    if (m_viewLayer || m_displayedMin < 0) return;
    for (int i = m_displayedMin; i <= m_displayedMax && i < GetPageCount(); ++i)
        if (const auto& layer = m_pages[static_cast<size_t>(i)].layer) layer->Render(world, alpha);
}

void CBackLog::Save(CArchive& archive) const {
    archive.Write(7, m_pages);
    archive.Write(1, m_fontStates);
    archive.Write(2, m_pageBlocks);
    // List i is stored under id 3 + i. The pages hold id 7, so a fifth list would collide with
    // them.
    for (size_t i = 0; i < m_tweens.size(); ++i) {
        std::list<CTweenInfoObject> objects;
        for (const CTweenInfo& info : m_tweens[i]) objects.emplace_back(info);
        archive.Write(static_cast<int>(3 + i), objects);
    }
}

void CBackLog::Load(CArchive& archive) {
    // Closing comes first, while the displayed range still matches the queues about to be
    // replaced.
    Close();
    const size_t pagesClaimed = ReadSoundPrefix(archive, 7, m_pages);
    const size_t fontsClaimed = ReadSoundPrefix(archive, 1, m_fontStates);
    const size_t blocksClaimed = ReadSoundPrefix(archive, 2, m_pageBlocks);
    // With 50 pages, 50 font states and 48 block lists, only the first 48 entries are complete, so
    // the tails are cut to 48; anything over kMaxPages then goes from the front.
    const size_t sound = std::min({m_pages.size(), m_fontStates.size(), m_pageBlocks.size()});
    const size_t keep = std::min(sound, kMaxPages);
    if (keep != pagesClaimed || keep != fontsClaimed || keep != blocksClaimed) {
        Log(1, "backlog: %zu of %zu pages kept (%zu font states, %zu page blocks in the file)", keep, pagesClaimed,
            fontsClaimed, blocksClaimed);
    }
    // The newest pages of the part all three queues agree on.
    m_pages.resize(sound);
    m_fontStates.resize(sound);
    m_pageBlocks.resize(sound);
    while (m_pages.size() > keep) {
        m_pages.pop_front();
        m_fontStates.pop_front();
        m_pageBlocks.pop_front();
    }
    // Stored values get the same limits as those from a font tag during replay.
    for (FontState& state : m_fontStates)
        for (CFontProperty& property : state) property.Clamp();
    for (size_t i = 0; i < m_tweens.size(); ++i) {
        const int id = static_cast<int>(3 + i);
        std::list<CTweenInfoObject> objects;
        // A list that is absent or unreadable leaves the present tweens in place.
        if (!archive.Has(id) || archive.Read(id, objects)) continue;
        m_tweens[i].clear();
        for (const CTweenInfoObject& object : objects) m_tweens[i].push_back(object.info);
    }
}

}  // namespace velmora
