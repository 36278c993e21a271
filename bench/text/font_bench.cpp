// Glyph cells for a page of 400 distinct kanji at 24 pixels: the first time
// (rasterised, composed and packed into the atlas) and again from the
// glyph cache, side by side with FreeType rendering the same glyphs alone.
// Prints glyphs per second and the ratios to FreeType at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "common/bench_report.h"
#include "file/file_factory.h"
#include "text/font_renderer.h"
#include "text/freetype_font.h"

namespace velmora {
namespace {

// Both the number of kanji collected and the number Ready insists on, since GlyphRate counts this
// many glyphs for each iteration.
constexpr int kGlyphs = 400;
constexpr int kSize = 24;

// The installed IPAGothic, read once; empty when it is not installed.
struct CFontData {
    std::string path;
    std::vector<uint8_t> bytes;
    // Code points in ascending order without duplicates, at most kGlyphs of them.
    std::vector<uint32_t> kanji;

    // Finds the font file through fontconfig, loads it whole, then asks FreeType which kanji it
    // maps. If no file is found, all three members stay empty and Ready turns the benchmarks away.
    CFontData() {
        FcInit();
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, static_cast<char*>(nullptr));
        // FcFontList returns only fonts that match the pattern. FcFontMatch would offer a
        // substitute when the family is missing, and the figures would then be for another font.
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        FcChar8* file = nullptr;
        if (fonts && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        // file points into the font set, so path had to take its copy before this.
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        if (path.empty()) return;
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        // The first 400 kanji the font has.
        FT_Library library = nullptr;
        FT_Face face = nullptr;
        FT_Init_FreeType(&library);
        // FreeType doesn't copy the buffer, so bytes must stay unchanged for as long as the face
        // exists.
        if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) == 0) {
            // Index 0 means the font has no glyph for the code point. If none were missing, the
            // 400 would run from 0x4E00 to 0x4F8F.
            for (uint32_t cp = 0x4E00; cp < 0x9FA0 && kanji.size() < kGlyphs; ++cp)
                if (FT_Get_Char_Index(face, cp)) kanji.push_back(cp);
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
    static const CFontData& Get() {
        // Built on the first call, which each benchmark makes through Ready, so loading the font
        // stays out of the timed loops.
        static const CFontData kData;
        return kData;
    }
};

// A game's file system holding only the font, as "gothic.ttf".
class CFontFiles : public IFileFactory {
public:
    // Each file has its own position, but all read the one buffer in CFontData.
    std::shared_ptr<CFile> Create() override { return std::make_shared<CBytesFile>(); }

private:
    class CBytesFile : public CFile {
    public:
        // Returns true on failure, that is for any other name. The file then counts as closed:
        // Read gives 0, while Seek, Tell and Size give -1.
        bool Open(std::string_view name) override {
            m_open = name == "gothic.ttf";
            m_position = 0;
            return !m_open;
        }
        size_t Read(void* buffer, size_t length) override {
            const auto& bytes = CFontData::Get().bytes;
            // Testing the position first keeps the subtraction below from wrapping. Near the end a
            // read is cut short: with 10 bytes left, a request for 64 returns 10.
            if (!m_open || m_position >= bytes.size()) return 0;
            const size_t n = std::min(length, bytes.size() - m_position);
            std::memcpy(buffer, bytes.data() + m_position, n);
            m_position += n;
            return n;
        }
        int Seek(int64_t offset, int origin) override {
            const int64_t size = int64_t(CFontData::Get().bytes.size());
            // Origin 0 counts from the start, 1 from the current position and anything else from
            // the end. With 1000 bytes, offset -10 from the end gives 990. The end itself is
            // allowed, and a rejected target leaves the position unchanged.
            const int64_t at = (origin == 0 ? 0 : origin == 1 ? int64_t(m_position) : size) + offset;
            if (!m_open || at < 0 || at > size) return -1;
            m_position = size_t(at);
            return 0;
        }
        int64_t Tell() override { return m_open ? int64_t(m_position) : -1; }
        int64_t Size() override { return m_open ? int64_t(CFontData::Get().bytes.size()) : -1; }

    private:
        bool m_open = false;
        size_t m_position = 0;
    };
};

// This kind of counter is multiplied by the iterations and divided by the time: 10 iterations in
// 0.02 s give 400 * 10 / 0.02 = 200000. It holds only if every iteration goes through all the
// kanji.
void GlyphRate(benchmark::State& state) {
    state.counters["glyphs_per_second"] = benchmark::Counter(kGlyphs, benchmark::Counter::kIsIterationInvariantRate);
}

// Must come first in a benchmark, which has to return when it gives false. A font with fewer than
// kGlyphs kanji in the range is refused as well.
bool Ready(benchmark::State& state) {
    if (CFontData::Get().kanji.size() == kGlyphs) return true;
    state.SkipWithError("IPAGothic is not installed (scripts/setup.sh)");
    return false;
}

// FreeType alone: load and render each glyph to coverage, as the engine
// asks it to.
void BM_FreeTypeAlone(benchmark::State& state) {
    if (!Ready(state)) return;
    const auto& data = CFontData::Get();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Memory_Face(library, data.bytes.data(), FT_Long(data.bytes.size()), 0, &face);
    // The height is in 1/64 pixel, so 24 pixels are 1536. A cell request fits the height from
    // ascender to descender, not the em square, into it. The zero width takes its scale from the
    // height, and zero resolutions mean the size is already in pixels.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_CELL, 0, kSize * 64, 0, 0};
    FT_Request_Size(face, &request);
    for (auto _ : state) {
        for (uint32_t cp : data.kanji) {
            // With embedded bitmaps ignored, an outline is loaded and FT_Render_Glyph really has
            // to rasterise it. Each load overwrites the face's single glyph slot.
            FT_Load_Char(face, cp, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    GlyphRate(state);
}

// Every glyph new: a fresh renderer on fresh surfaces each time, so that
// nothing comes from the cache.
void BM_CellsFirstTime(benchmark::State& state) {
    if (!Ready(state)) return;
    CFontFiles files;
    for (auto _ : state) {
        state.PauseTiming();
        {
            CSurfaceFactory surfaces;
            // Declared after surfaces, which it is given, and so destroyed before it.
            CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, surfaces);
            renderer.SetEncoding(2);
            if (renderer.SetFont("gothic.ttf", 128, kSize, false, false, false, false, false)) {
                state.SkipWithError("the font did not open");
                break;
            }
            state.ResumeTiming();
            for (uint32_t cp : CFontData::Get().kanji)
                benchmark::DoNotOptimize(renderer.GetGlyph(int(cp), 0xFFFFFF, 0, 0).GetSurface());
            // Paused before the block closes, so that destroying the renderer and its surfaces is
            // not timed.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    GlyphRate(state);
}

// The same page again: every cell from the glyph cache.
void BM_CellsCached(benchmark::State& state) {
    if (!Ready(state)) return;
    CFontFiles files;
    CSurfaceFactory surfaces;
    CFontRenderer renderer({std::make_shared<CFreeTypeFont>(files)}, surfaces);
    renderer.SetEncoding(2);
    if (renderer.SetFont("gothic.ttf", 128, kSize, false, false, false, false, false)) {
        state.SkipWithError("the font did not open");
        return;
    }
    // Fills the cache before timing starts. The arguments must equal those in the timed loop, or
    // the lookups there would ask for different cells.
    for (uint32_t cp : CFontData::Get().kanji) renderer.GetGlyph(int(cp), 0xFFFFFF, 0, 0);
    for (auto _ : state) {
        for (uint32_t cp : CFontData::Get().kanji)
            benchmark::DoNotOptimize(renderer.GetGlyph(int(cp), 0xFFFFFF, 0, 0).GetSurface());
    }
    GlyphRate(state);
}

BENCHMARK(BM_FreeTypeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsFirstTime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellsCached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    // The key must be the counter name set in GlyphRate.
    velmora::bench::CRatioReporter reporter({"glyphs_per_second"});
    return velmora::bench::RunWithRatios(argc, argv, reporter, [](const velmora::bench::CRatioReporter& rates) {
        const auto reference = rates.Find("BM_FreeTypeAlone");
        // Without the reference, for example when a filter left it out or Ready refused it, there
        // is nothing to compare with and no table is printed.
        if (!reference) return;
        std::printf("\n%d distinct kanji at %d px, glyphs per second (FreeType alone is the reference):\n",
                    velmora::kGlyphs, velmora::kSize);
        std::printf("  %-20s %12.0f\n", "FreeType alone", *reference);
        for (const char* name : {"BM_CellsFirstTime", "BM_CellsCached"}) {
            const auto pair = rates.Pair(name, "BM_FreeTypeAlone");
            if (!pair) continue;
            // name + 3 skips "BM_". These are rates, so a ratio above 1 means faster than
            // FreeType: 50000 against 200000 prints 0.25x.
            std::printf("  %-20s %12.0f  %8.2fx\n", name + 3, pair->value, pair->value / pair->reference);
        }
    });
}
