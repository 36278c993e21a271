// The stage on the OpenGL renderer: renderer choice and refitting the
// picture when the window changes size.
#include <gtest/gtest.h>

#include "graphics/gl/gl_test_support.h"
#include "platform/dynamic_variables.h"
#include "stage/stage.h"
#include "stage_test_support.h"

namespace velmora {
namespace {

class CResizableWindow : public IRenderWindow {
public:
    int width = 400, height = 300;
    int GetClientWidth() const override { return width; }
    int GetClientHeight() const override { return height; }
    IFramePresenter* GetFramePresenter() override { return nullptr; }
    void* GetNativeHandle() override { return nullptr; }
};

class StageGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        // Keeps the driver loaded for the whole program (see the helper).
        if (!test::SharedGlRenderer(&reason)) GTEST_SKIP() << "no OpenGL 3.3 core context: " << reason;
        CDynamicVariables::Destroy();
        CDynamicVariables::Instance().SetInt("ini.Width", 400);
        CDynamicVariables::Instance().SetInt("ini.Height", 300);
        SStageOptions options;
        options.window = &m_window;
        options.gl.hiddenWindow = true;
        options.gl.allowSoftwareRasterizer = true;
        m_stage = std::make_unique<CStage>(std::move(options));
    }
    void TearDown() override {
        m_stage.reset();
        CDynamicVariables::Destroy();
    }

    uint32_t Pixel(int x, int y) { return test::ScreenPixel(*m_stage, x, y); }

    CResizableWindow m_window;
    std::unique_ptr<CStage> m_stage;
};

TEST_F(StageGlTest, HardwareRendererIsChosen) {
    EXPECT_FALSE(m_stage->IsSoftware());
    EXPECT_TRUE(std::dynamic_pointer_cast<CGlRenderer>(m_stage->GetRenderer()->GetActiveRenderer()));
}

TEST_F(StageGlTest, ResizeRefitsThePicture) {
    auto surface = m_stage->GetSurfaceFactory()->CreateSurface();
    ASSERT_FALSE(surface->Init(400, 300, PIXEL_BITS_24, 0));
    surface->Fill(0xFF00FF00);
    // A marker pixel at the game's bottom-right corner.
    surface->Lock();
    reinterpret_cast<uint32_t*>(surface->GetLine(299))[399] = 0xFFFF0000;
    surface->Update();
    surface->Unlock();
    auto layer = m_stage->GetLayerFactory()->CreateLayer();
    layer->SetSurface(surface);
    m_stage->GetRootLayer()->SetChild("bg", std::make_shared<CVelmoraLayer>(m_stage->GetSurfaceManager(), layer));
    m_stage->Flip();
    m_stage->Render();
    EXPECT_EQ(Pixel(0, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(399, 299), 0xFF0000u);

    // Maximised to twice the size: the picture doubles.
    m_window.width = 800;
    m_window.height = 600;
    m_stage->ResetScreen();
    EXPECT_EQ(m_stage->GetRenderer()->GetWidth(), 800);
    EXPECT_FLOAT_EQ(m_stage->GetScale(), 2.0f);
    m_stage->Render();
    EXPECT_EQ(Pixel(799, 599), 0xFF0000u);
    // Bilinear sampling of a flat colour may lose one step.
    EXPECT_NEAR(double(Pixel(795, 595)), double(0x00FF00u), double(0x000100u));

    // Full screen on a wide display: bars left and right.
    m_window.width = 1000;
    m_window.height = 600;
    m_stage->ResetScreen();
    EXPECT_FLOAT_EQ(m_stage->GetSideX(), 100.0f);
    m_stage->Render();
    EXPECT_EQ(Pixel(50, 300), 0u);
    EXPECT_NEAR(double(Pixel(150, 300)), double(0x00FF00u), double(0x000100u));
    EXPECT_EQ(Pixel(950, 300), 0u);
}

TEST_F(StageGlTest, CrossFadeCapturesBackPageIntoRenderTarget) {
    auto node = [this](uint32_t colour) { return test::ImageNode(*m_stage, colour, 400, 300); };
    auto root = m_stage->GetRootLayer();
    root->SetChild("bg", node(0x0000FF));
    m_stage->Flip();
    root->SetChild("bg", node(0xFF0000));
    m_stage->SetTransitionState(1);
    m_stage->GetTransitionLayer()->SetAlpha(128);
    m_stage->Render();
    // Half way: d + (s - d) * 128 >> 8 on both bytes (the shift floors).
    EXPECT_EQ(Pixel(200, 150), 0x7F007Fu);
    m_stage->Flip();
    m_stage->Render();
    EXPECT_EQ(Pixel(200, 150), 0xFF0000u);
}

TEST_F(StageGlTest, RuleTransitionMasksTheNewPage) {
    auto surface = m_stage->GetSurfaceFactory()->CreateSurface();
    ASSERT_FALSE(surface->Init(400, 300, PIXEL_BITS_24, 0));
    surface->Fill(0xFFFFFFFF);
    auto layer = m_stage->GetLayerFactory()->CreateLayer();
    layer->SetSurface(surface);
    m_stage->GetRootLayer()->SetChild("bg", std::make_shared<CVelmoraLayer>(m_stage->GetSurfaceManager(), layer));
    // Left half of the rule dark (changes first), right half bright.
    ISurface& rule = *m_stage->GetRuleSurface();
    rule.Lock();
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) rule.GetLine(y)[x] = x < 200 ? 10 : 240;
    rule.Unlock();
    m_stage->SetTransitionState(2);
    m_stage->SetVague(0);
    m_stage->SetThreshold(100);
    m_stage->Render();
    // A full mask still goes through the alpha formula: 255 * 255 >> 8.
    EXPECT_EQ(Pixel(50, 50), 0xFEFEFEu);
    EXPECT_EQ(Pixel(350, 50), 0u);
    m_stage->Flip();
    EXPECT_FALSE(m_stage->GetTransitionLayer()->GetMask());
}

}  // namespace
}  // namespace velmora
