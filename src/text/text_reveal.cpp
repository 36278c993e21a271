// Revealing and clearing a page: text tween definitions applied to every
// character (or every block) with a delay growing with its place.
#include <algorithm>

#include "layer/tween/int_tween.h"
#include "layer/tween/tween_property.h"
#include "text/text_layer.h"

namespace velmora {

namespace {

// The value a definition starts from: the laid-out value of its property.
template <class T>
int BaseValue(const T& object, int property) {
    switch (property) {
    case TWEEN_LEFT: return object.GetX();
    case TWEEN_TOP: return object.GetY();
    case TWEEN_ALPHA: return object.GetAlpha();
    case TWEEN_XSCALE: return object.GetXScale();
    case TWEEN_YSCALE: return object.GetYScale();
    case TWEEN_ROTATE: return object.GetRotate();
    default: return 0;
    }
}

// Runs one property between the object's current value and that value plus diff. With alpha 255
// and diff -255, an in tween goes from 0 to 255 and an out tween from 255 to 0. The setter holds
// only a weak pointer, so a tween does not keep its object alive.
template <class T>
void StartTween(const std::shared_ptr<T>& object, const CTweenInfo& info, int delay, CTweenSet& tweens) {
    const auto property = static_cast<ETweenProperty>(info.property);
    auto setter = MakePropertySetter(std::weak_ptr<T>(object), property);
    if (!setter) return;
    const int base = BaseValue(*object, info.property);
    const int from = info.out ? base : base + info.diff;
    const int to = info.out ? base + info.diff : base;
    // Applied now, not when the delay ends, so the object already shows its start value while it
    // waits. This must come before the setter is moved into the tween.
    setter(from);
    auto tween = std::make_unique<CIntTween>(std::move(setter), from, to, info.time, delay);
    tween->SetEase(info.ease);
    tween->SetYoyo(info.yoyo);
    tweens.Add(TweenRegistry().RegisterTween(std::move(tween)));
}

}  // namespace

// Builds the numbers that ApplyDefinitions multiplies by the delay. Blocks with a sequence below
// first get no entry, and character entries count from 0 at the first block taken.
CTextLayer::SRevealOrder CTextLayer::CollectRevealOrder(int first) const {
    SRevealOrder order;
    int index = 0;
    int before = 0;
    ForEachBlock(m_lines, [&](const COneLine&, const std::shared_ptr<COneBlock>& block) {
        const int sequence = block->Sequence();
        if (sequence >= first) {
            const int start = index;
            for (size_t i = 0; i < block->chars.size(); ++i) order.chars.push_back(index++);
            if (!block->rubyChars.empty()) {
                // Ruby is spread evenly over its base characters: 4 characters with 2 ruby
                // characters give a step of 2, so a block starting at 6 gets ruby entries 6 and 8.
                const double step = double(block->chars.size()) / double(block->rubyChars.size());
                for (size_t i = 0; i < block->rubyChars.size(); ++i) order.ruby.push_back(start + step * double(i));
            }
            order.blocks.push_back(before);
        }
        // Skipped blocks count here too, so a block's entry is its character offset in the whole
        // page.
        before += static_cast<int>(block->chars.size());
    });
    return order;
}

void CTextLayer::ApplyDefinitions(const std::list<CTweenInfo>& definitions, const Lines& lines, int first,
                                  CTweenSet& tweens) {
    const SRevealOrder order = CollectRevealOrder(first);
    for (const CTweenInfo& info : definitions) {
        // Copied per definition, so one shuffle does not carry over to the next. Shuffling hands
        // out the same delays, only to other places.
        SRevealOrder lists = order;
        if (info.randomDelay) {
            std::shuffle(lists.chars.begin(), lists.chars.end(), m_random);
            std::shuffle(lists.ruby.begin(), lists.ruby.end(), m_random);
            std::shuffle(lists.blocks.begin(), lists.blocks.end(), m_random);
        }
        size_t charAt = 0, rubyAt = 0, blockAt = 0;
        ForEachBlock(lines, [&](const COneLine&, const std::shared_ptr<COneBlock>& block) {
            if (block->Sequence() < first) return;
            if (info.entire) {
                if (blockAt < lists.blocks.size())
                    StartTween(block, info, static_cast<int>(info.delay * lists.blocks[blockAt++]), tweens);
                return;
            }
            for (const auto& c : block->chars) {
                if (charAt >= lists.chars.size()) break;
                const double entry = lists.chars[charAt++];
                // A character without a glyph uses up its entry but gets no tween: with delay 50
                // the third character starts at 100 even if the second is blank.
                if (c->glyph) StartTween(c, info, static_cast<int>(info.delay * entry), tweens);
            }
            for (const auto& c : block->rubyChars) {
                if (rubyAt >= lists.ruby.size()) break;
                const double entry = lists.ruby[rubyAt++];
                if (c->glyph) StartTween(c, info, static_cast<int>(entry * info.delay), tweens);
            }
        });
    }
}

void CTextLayer::Show(const std::list<CTweenInfo>& definitions, bool cont) {
    // Tweens take their base values from the laid-out objects, so layout has to come first.
    if (!m_layoutDone) Layout();
    if (!cont) m_revealedCount = 0;
    ApplyDefinitions(definitions, m_lines, m_revealedCount, m_revealTweens);
    m_revealedCount = m_charCount;
}

void CTextLayer::FinishShow() { m_revealTweens.FinishAll(); }

void CTextLayer::FinishShowAndInvalidate() {
    // Running tweens keep the start and end values of the old layout, so they are ended before it
    // is marked stale.
    FinishShow();
    m_layoutDone = false;
}

bool CTextLayer::IsShowDone() const { return !m_revealTweens.IsAnyRunning(); }

bool CTextLayer::IsClearDone() const { return !m_clearTweens.IsAnyRunning(); }

void CTextLayer::ClearPage(const std::list<CTweenInfo>& definitions) {
    if (m_charCount == 0 && m_lines.size() == 1 && m_lines.front()->IsEmpty()) return;
    // Ending the reveal first makes the clear tweens start from final values, not from a
    // half-finished fade.
    FinishShow();
    m_clearTweens.FinishAll();
    m_fadingLines.clear();
    RemoveAttached();
    if (!definitions.empty()) {
        if (!m_layoutDone) Layout();
        // Must run before the lines are moved away, because CollectRevealOrder reads m_lines.
        ApplyDefinitions(definitions, m_lines, 0, m_clearTweens);
        // The tweens hold weak pointers only; this list keeps the old characters alive while they
        // fade.
        m_fadingLines = std::move(m_lines);
    }
    m_lines.clear();
    m_layoutDone = false;
    m_charCount = 0;
    m_revealedCount = 0;
    m_reflow = false;
    m_lines.push_back(CreateLine());
    PlaceIndentSpacer(*m_lines.back());
}

}  // namespace velmora
