// A folder of tests/games copied into a temporary folder, so that a test can
// add the pictures and movies it makes, and runs of it that keep their last
// frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "games/engine_run.h"
#include "graphics/png_loader.h"
#include "support/png_read.h"
#include "support/temp_dir.h"

namespace velmora::test {

class CCopiedGame {
public:
    explicit CCopiedGame(const std::string& prefix) : m_work(prefix) {}

    // Copies tests/games/name (once per name) and makes it the game to run.
    void Copy(const std::string& name) {
        if (m_game.filename() == name) return;
        m_game = m_work.Path() / name;
        std::filesystem::copy(GameFolder(name), m_game, std::filesystem::copy_options::recursive);
    }
    const std::filesystem::path& Game() const { return m_game; }
    const std::filesystem::path& Work() const { return m_work.Path(); }
    std::filesystem::path File(const std::string& name) const { return m_game / name; }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A picture of one opaque colour.
    void WritePng(const std::string& name, int width, int height, uint32_t colour) const {
        CSurface surface;
        ASSERT_FALSE(surface.Init(width, height, PIXEL_BITS_24, 0));
        surface.Fill(0xFF000000u | colour);
        std::vector<uint8_t> bytes;
        ASSERT_FALSE(CPng::Save(surface, bytes, -1));
        WriteFile(name, bytes);
    }

    // Runs the game for frames frames with further options; the last frame
    // goes to shot. Each run has a save folder of its own unless one is
    // named.
    SEngineRun Run(int frames, CSurface& shot, const std::string& options = "",
                   const std::string& save = std::string()) {
        const std::string name = "run" + std::to_string(++m_runs);
        const std::filesystem::path png = m_work.Path() / (name + ".png");
        SEngineRun run =
            RunEngineIn(m_game, "-frames " + std::to_string(frames) + " -screenshot '" + png.string() + "' " + options,
                        m_work.Path() / (save.empty() ? name + "_save" : save), m_work.Path(), name);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(ReadPng(png.string(), shot)) << png;
        return run;
    }

private:
    CTempDir m_work;
    std::filesystem::path m_game;
    int m_runs = 0;
};

}  // namespace velmora::test
