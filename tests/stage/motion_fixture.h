// A software stage of 40 x 20 pixels with the layer tags on it, a host that
// keeps the records and the executor's state in plain fields, the log lines
// and small PNG pictures written for the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "graphics/png_loader.h"
#include "graphics/soft/soft_renderer.h"
#include "layer/tween/tween_registry.h"
#include "platform/dynamic_variables.h"
#include "stage/layer_tags.h"
#include "stage/stage.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace velmora::test {

// Lets tests drive the layer tags without a script executor or a real window. MotionTest::SetUp
// builds a headless window, a stage and the tags, and collects the registered handlers in m_table,
// from which Run calls them by name. The handlers report to CFakeHost, which keeps records, wait
// status and events in public fields for the tests to read. Frame advances the tweens and renders;
// Node and Shown then read the layer tree and the composed picture. The stage holds a plain
// pointer to the window, and the tags refer to stage and host, so they are released in reverse
// order.
class CFakeHost : public IStageHost {
public:
    std::string Where(const CScriptBlock& block) const override {
        return "test.iet(" + std::to_string(block.line) + "): ";
    }
    std::string ToUtf8(std::string_view text) const override { return std::string(text); }
    bool IsDebugMode() const override { return false; }
    bool IsFastForward() const override { return fastForward; }
    std::string SaveDirectory() const override { return saveDirectory; }
    // Drops whatever was recorded for the id and starts a list with this one block.
    void ReplaceRecord(const std::string& id, const CScriptBlock& block) override { records[id] = {block}; }
    void AppendRecord(const std::string& id, const CScriptBlock& block) override { records[id].push_back(block); }
    void EraseRecord(const std::string& id) override { records.erase(id); }
    void RemoveRecords(const std::string& id, const std::string& tag) override {
        // Uses find so that an unknown id does not gain an empty entry, which tests counting the
        // ids would see.
        auto it = records.find(id);
        if (it == records.end()) return;
        std::erase_if(it->second, [&](const CScriptBlock& b) { return b.name == tag; });
    }
    // Merges the block into the first record of the same tag that agrees on every match key; a key
    // absent on either side counts as a mismatch. Without match keys the first record of that tag
    // takes it: a lyprop with left 1 followed by one with top 3 becomes a single record with both.
    // If none agrees, the block is appended or, with append false, dropped.
    void RecordById(const CScriptBlock& block, std::span<const std::string> matchKeys, bool append) override {
        std::vector<CScriptBlock>& list = records[std::string(block.Get("id"))];
        for (CScriptBlock& recorded : list) {
            if (recorded.name != block.name) continue;
            bool agree = true;
            for (const std::string& key : matchKeys)
                agree = agree && block.Has(key) && recorded.Has(key) && recorded.Get(key) == block.Get(key);
            if (!agree) continue;
            // Overwrites the parameters given and keeps the others of the older record.
            for (const auto& [key, value] : block.params) recorded.params.Set(key, value);
            return;
        }
        if (append) list.push_back(block);
    }
    // Removes the first record of the tag that has all the given values, or every such record when
    // all is set. An unknown id gains an empty list here.
    void RemoveById(const std::string& id, const std::string& tag, const std::map<std::string, std::string>& match,
                    bool all) override {
        std::vector<CScriptBlock>& list = records[id];
        for (auto it = list.begin(); it != list.end();) {
            bool matches = it->name == tag;
            for (const auto& [key, value] : match) matches = matches && it->Has(key) && it->Get(key) == value;
            if (!matches) {
                ++it;
                continue;
            }
            // erase returns the element after the removed one, so the iterator must not be
            // advanced as well.
            it = list.erase(it);
            if (!all) return;
        }
    }
    // The list is created on first use. Map nodes do not move, so the pointer stays valid while
    // other types are added.
    std::list<CTweenInfo>* SceneTweens(const std::string& type) override { return &sceneTweens[type]; }
    void WaitForTween() override { status = 4; }
    void EndTweenWait() override { status = 0; }
    // oneFrame tells this wait apart from WaitForTween, which sets the same status; the host never
    // clears it.
    void WaitOneFrame() override {
        status = 4;
        oneFrame = true;
    }
    // 2 is a wait that the player may skip, 4 one that he may not; resuming returns to 0.
    void WaitForTransition(bool skippable) override { status = skippable ? 2 : 4; }
    void ResumeAfterTransition() override {
        status = 0;
        ++resumes;
    }
    void RunEventAction(const CScriptBlock& action) override { events.push_back(action); }
    void OnLayerEvent(int kind, bool force, const CScriptBlock& action) override {
        layerEvents.push_back({kind, force, action});
    }
    std::string CurrentScript() const override { return currentScript; }

    bool fastForward = false;
    std::string saveDirectory;
    std::map<std::string, std::vector<CScriptBlock>> records;
    std::map<std::string, std::list<CTweenInfo>> sceneTweens;
    int status = 0;
    bool oneFrame = false;
    int resumes = 0;
    std::vector<CScriptBlock> events;
    struct SLayerEvent {
        int kind;
        bool force;
        CScriptBlock action;
    };
    std::vector<SLayerEvent> layerEvents;
    std::string currentScript = "test.iet";
};

// A script block with its parameters.
inline CScriptBlock Tag(const std::string& name, std::map<std::string, std::string> params, int line = 1) {
    // The line defaults to 1, which is why the expected log texts begin with "test.iet(1): ".
    CScriptBlock block(name, line);
    block.params = CTagParams::FromMap(params);
    return block;
}

class MotionTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 40, kHeight = 20;

    void SetUp() override {
        // The tween registry and the variables are global, so leftovers of an earlier test are
        // cleared before the stage is built.
        TweenRegistry().Clear();
        CDynamicVariables::Destroy();
        CDynamicVariables::Instance().SetMap("ApplicationArguments", {{"fsr", ""}});
        CDynamicVariables::Instance().SetInt("ini.Width", kWidth);
        CDynamicVariables::Instance().SetInt("ini.Height", kHeight);
        // Only names the folder; it is not created here.
        m_host.saveDirectory = (m_dir.Path() / "save").string();
        m_window = std::make_unique<CHeadlessWindow>(kWidth, kHeight);
        SStageOptions options;
        options.window = m_window.get();
        options.fileFactory = std::make_shared<CFileFactory>();
        m_stage = std::make_unique<CStage>(std::move(options));
        m_tags = std::make_unique<CLayerTags>(*m_stage, m_host);
        m_tags->Register([this](const std::string& name, TagHandler handler) { m_table[name] = handler; });
    }
    // The order matters: the tags refer to the stage, and the stage to the window. m_window is
    // declared after m_stage and would be destroyed first, so the stage has to be released here.
    void TearDown() override {
        m_tags.reset();
        TweenRegistry().Clear();
        m_stage.reset();
        CDynamicVariables::Destroy();
    }

    void Run(const std::string& name, std::map<std::string, std::string> params, bool replay = false) {
        CScriptBlock block = Tag(name, std::move(params));
        // Stops before indexing could insert an empty handler for an unknown name. The assertion
        // leaves only Run, not the test that called it.
        ASSERT_TRUE(m_table.count(name)) << name;
        m_table[name](block, replay);
    }
    // A w x h PNG of one colour (0xAARRGGBB; bits as the surface) in the
    // test folder; returns its full name.
    std::string WritePng(const std::string& name, int w, int h, uint32_t color, PIXEL_BITS bits = PIXEL_BITS_32) {
        CSurface surface;
        // Init reports failure with a true value, so false is the good result.
        EXPECT_FALSE(surface.Init(w, h, bits, 0));
        surface.Fill(color);
        return WritePng(name, surface);
    }
    std::string WritePng(const std::string& name, ISurface& surface) {
        std::vector<uint8_t> bytes;
        EXPECT_FALSE(CPng::Save(surface, bytes, -1));
        const std::string path = (m_dir.Path() / name).string();
        // Binary mode keeps the bytes unchanged on Windows. The temporary stream closes at the end
        // of the statement, so the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    // Gives an empty pointer for a path that does not exist, which the tests use to check for
    // absence.
    std::shared_ptr<CVelmoraLayer> Node(const std::string& path) { return m_stage->GetRootLayer()->FindChild(path); }
    CSoftRenderer& Screen() {
        // Works only while the software renderer is active; with another one the cast would give a
        // null pointer.
        return *std::dynamic_pointer_cast<CSoftRenderer>(m_stage->GetRenderer()->GetActiveRenderer());
    }
    // The last composed frame at (x, y), without the fourth byte.
    uint32_t Shown(int x, int y) { return uint32_t(Screen().GetScreen()->GetPixel(CPoint(x, y))) & 0xFFFFFF; }
    // One frame at time now (ms): tweens, then the picture.
    void Frame(unsigned now) {
        // Tweens go first, so the picture shows the values for this very time.
        TweenRegistry().AdvanceTweens(now);
        m_stage->Render();
    }

    CLogCapture m_log;
    CFakeHost m_host;
    std::unique_ptr<CStage> m_stage;
    std::unique_ptr<CLayerTags> m_tags;
    std::map<std::string, TagHandler> m_table;

    CTempDir m_dir{"velmora_motion_"};

private:
    std::unique_ptr<CHeadlessWindow> m_window;
};

}  // namespace velmora::test
