// Showing the back page (flip, cross-fade and rule transitions, the stage
// fade) and capturing the screen for save thumbnails.
#include "base/log.h"
#include "graphics/transition/rule_tile.h"
#include "graphics/transition/thumbnail.h"
#include "layer/tween/int_tween.h"
#include "layer/tween/tween_property.h"
#include "layer/tween/tween_registry.h"
#include "stage/layer_tags.h"
#include "stage/stage.h"

namespace velmora {

namespace {

constexpr int kStageFadeTime = 1000;

}  // namespace

void CLayerTags::Flip(CScriptBlock&, bool) { m_stage.Flip(); }

// Drives one transition value and lands on the new page. m_fadeTween holds the id of the running
// transition's tween, with 0 meaning none; CrossFade and the rule branch of Trans both start
// through here, so at most one id is tracked at a time.
void CLayerTags::RunTransitionTween(std::function<void(int)> setter, int from, int to, int time,
                                    std::function<void()> onFinished) {
    auto tween = std::make_unique<CIntTween>(std::move(setter), from, to, time, 0);
    tween->SetOnFinish(Guard([this, onFinished = std::move(onFinished)] {
        // The id is cleared and the page flipped before the callback runs. A callback that starts
        // another transition then finds no old tween to stop, and Flip cannot reset the state that
        // the new transition has just set.
        m_fadeTween = 0;
        m_stage.Flip();
        if (onFinished) onFinished();
    }));
    // A transition started while another runs replaces it without ending
    // the old one's wait twice.
    if (m_fadeTween) TweenRegistry().StopTween(m_fadeTween);
    m_fadeTween = TweenRegistry().RegisterTween(std::move(tween));
}

// Type "0" shows the back page at once, "1" cross-fades and "2" uses a rule picture. Another type,
// or a rule that fails to load or is not 8-bit, returns before the wait, so the page stays as it
// was.
void CLayerTags::Trans(CScriptBlock& block, bool) {
    const std::string type(block.Get("type"));
    const int time = block.GetInt("time", 0);
    if (type == "0") {
        m_stage.Flip();
        m_host.WaitOneFrame();
        return;
    }
    if (type == "1") {
        if (CrossFade(time, [this] { m_host.ResumeAfterTransition(); })) return;
    } else if (type == "2") {
        auto image = std::make_shared<CSurface>();
        if (m_stage.GetGraphicLoaders().LoadFile(*image, block.Get("rule"))) {
            Log(1, "%sエクスターナルトランジション用のルール画像が読み込めません。", m_host.Where(block).c_str());
            return;
        }
        if (image->GetPixelBits() != PIXEL_BITS_8) {
            Log(1, "%sエクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。",
                m_host.Where(block).c_str());
            return;
        }
        const std::shared_ptr<ISurface>& rule = m_stage.GetRuleSurface();
        // A rule of exactly the game's size is adopted as it is; one of another size is passed to
        // TileRule together with the surface already in place.
        if (image->GetWidth() == m_stage.GetGameWidth() && image->GetHeight() == m_stage.GetGameHeight())
            m_stage.SetRuleSurface(image);
        else if (rule)
            TileRule(*image, *rule);
        const int vague = block.GetInt("vague", 0);
        m_stage.SetTransitionState(2);
        m_stage.SetVague(vague);
        // Set before the tween starts, so a frame drawn ahead of its first value does not use the
        // threshold left by the last transition.
        m_stage.SetThreshold(-vague);
        // The layer may still be faded from an earlier cross-fade.
        if (m_stage.GetTransitionLayer()) m_stage.GetTransitionLayer()->SetAlpha(255);
        // The threshold runs past both ends of the 8-bit rule range by vague: with vague 32 it
        // goes from -32 to 287.
        RunTransitionTween(
            [this, alive = std::weak_ptr<bool>(m_alive)](int value) {
                // The tween holds a plain this pointer, so the flag is checked first; a step that
                // comes after the tags are gone is dropped.
                if (auto flag = alive.lock(); flag && *flag) m_stage.SetThreshold(value);
            },
            -vague, 255 + vague, time, [this] { m_host.ResumeAfterTransition(); });
    } else {
        return;
    }
    const std::string input(block.Get("input"));
    // Without an input attribute the wait can be skipped. "0" forbids it, "2" allows it only
    // during fast-forward, and another value such as "1" allows it.
    const bool skippable =
        !block.Has("input") || (input != "0" && input != "2") || (input == "2" && m_host.IsFastForward());
    m_host.WaitForTransition(skippable);
}

// Returns true when there is no transition layer; nothing has started then and onFinished will not
// be called.
bool CLayerTags::CrossFade(int time, std::function<void()> onFinished) {
    const std::shared_ptr<ILayer>& layer = m_stage.GetTransitionLayer();
    if (!layer) return true;
    m_stage.SetTransitionState(1);
    layer->SetAlpha(0);
    RunTransitionTween(MakePropertySetter(std::weak_ptr<ILayer>(layer), TWEEN_ALPHA), 0, 255, time,
                       std::move(onFinished));
    return false;
}

void CLayerTags::StartStageFade(std::function<void()> onFinished) {
    // onFinished is passed as a copy because the fallback below still needs it when no fade could
    // start.
    if (!CrossFade(kStageFadeTime, onFinished)) return;
    m_stage.Flip();
    if (onFinished) onFinished();
}

void CLayerTags::FinishFade() {
    if (m_fadeTween) TweenRegistry().FinishTween(m_fadeTween);
}

void CLayerTags::Takess(CScriptBlock&, bool) {
    if (m_stage.GetRenderer() && m_stage.GetScreenshotSurface())
        m_stage.GetRenderer()->Capture(*m_stage.GetScreenshotSurface());
}

void CLayerTags::Savess(CScriptBlock& block, bool) {
    const std::shared_ptr<ISurface>& shot = m_stage.GetScreenshotSurface();
    if (!shot) return;
    const int width = block.GetInt("width", m_stage.GetGameWidth());
    const int height = block.GetInt("height", m_stage.GetGameHeight());
    const std::string file(block.Get("file"));
    const std::string path = ThumbnailPath(m_host.SaveDirectory(), file);
    // True means the write failed, and the cached picture is then kept.
    if (WriteThumbnail(*shot, int(m_stage.GetSideX()), int(m_stage.GetSideY()), width, height, path)) return;
    // The next layer of that name shows the new picture.
    CSurfaceManager& manager = *m_stage.GetSurfaceManager();
    // The picture may be cached under the name as the script wrote it or under the one
    // ThumbnailPath makes of it, so both entries are dropped when they differ.
    manager.RemoveCached(file);
    const std::string withExtension = ThumbnailPath("", file);
    if (withExtension != file) manager.RemoveCached(withExtension);
}

}  // namespace velmora
