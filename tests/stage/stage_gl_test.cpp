// The stage on the OpenGL renderer: renderer choice and refitting the
// picture when the window changes size.
#include <gtest/gtest.h>

#include "../gl/gl_test_support.h"
#include "graphics/stage/stage.h"
#include "platform/dynamic_variables.h"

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
        m_stage = std::make_unique<CStage>(std::move(options));
    }
    void TearDown() override {
        m_stage.reset();
        CDynamicVariables::Destroy();
    }

    uint32_t Pixel(int x, int y) {
        CSurface shot;
        m_stage->GetRenderer()->Capture(shot);
        return uint32_t(shot.GetPixel(CPoint(x, y))) & 0xFFFFFF;
    }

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

}  // namespace
}  // namespace velmora
