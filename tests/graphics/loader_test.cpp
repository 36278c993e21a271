// Image loaders on files written by ImageMagick (data/make_fixtures.sh), the
// name and extension rules, and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <zlib.h>

#include "graphics/jpg_loader.h"
#include "graphics/png_loader.h"
#include "graphics/psd_loader.h"
#include "graphics/soft/soft_renderer.h"
#include "graphics/test_memory_file.h"
#include "layer/layer.h"
#include "platform/file_system.h"

namespace velmora {
namespace {

using test::ReadFixture;

// The source pattern of the fixtures (gen_sources.py).
struct Rgba {
    // Channel values in reading order; the surfaces store them as blue, green, red, alpha.
    int r, g, b, a;
};
Rgba Source(int x, int y) {
    // Valid for the 5 x 3 fixture alone, as x indexes this table. Alpha falls from left to right
    // in rows 0 and 2, and row 1 is opaque throughout. Pixel (2, 0) is red 90, green 20, blue 5,
    // alpha 155.
    const int alpha[5] = {255, 205, 155, 105, 0};
    return {40 * x + 10, 60 * y + 20, x * y * 30 + 5, y != 1 ? alpha[x] : 255};
}

struct Loaders {
    // Must stay above loaders, which is built from a reference to it; members are initialised in
    // declaration order.
    CFileFactory files;
    CGraphicLoaders loaders{files};
    // Kept as a member so that a test can still change its settings after it has been registered.
    std::shared_ptr<CPsdLoader> psd = std::make_shared<CPsdLoader>();
    std::shared_ptr<CJpg> jpg = std::make_shared<CJpg>();
    Loaders() {
        // The order of these calls is the order in which extensions are tried: PNG, then JPEG,
        // then PSD.
        loaders.AddLoader(std::make_shared<CPng>());
        loaders.AddLoader(jpg);
        loaders.AddLoader(psd);
    }
};

// c is 0 for blue, 1 for green, 2 for red and 3 for alpha. A 24-bit surface also uses four bytes
// per pixel, with a filler in the last, while an 8-bit surface has just c = 0.
uint8_t Byte(CSurface& s, int x, int y, int c) { return s.GetLine(y)[x * s.GetBytesPerPixel() + c]; }

TEST(PngLoader, ColourTypesAndDepths) {
    struct Case {
        const char* file;
        PIXEL_BITS bits;
        // Whether the colour bytes must equal Source. The palette with transparency is the one
        // file held to less: just its format, its size and two alpha values are checked.
        bool exactColour;
        bool exactAlpha;
    } cases[] = {
        {"png_rgb.png", PIXEL_BITS_24, true, false},
        {"png_rgb16.png", PIXEL_BITS_24, true, false},
        {"png_rgba.png", PIXEL_BITS_32, true, true},
        {"png_rgba16.png", PIXEL_BITS_32, true, true},
        {"png_rgba_interlaced.png", PIXEL_BITS_32, true, true},
        {"png_palette.png", PIXEL_BITS_24, true, false},
        {"png_palette_trns.png", PIXEL_BITS_32, false, false},
    };
    Loaders l;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CSurface s;
        ASSERT_FALSE(l.loaders.LoadFile(s, std::string("data/") + c.file));
        ASSERT_EQ(s.GetWidth(), 5);
        ASSERT_EQ(s.GetHeight(), 3);
        EXPECT_EQ(s.GetPixelBits(), c.bits);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                const Rgba e = Source(x, y);
                // Where the file has alpha, the colour of a fully transparent pixel is left
                // unchecked, since it cannot be seen. In the files without alpha Source's value
                // plays no part and all fifteen pixels are compared.
                if (c.exactColour && (e.a != 0 || !c.exactAlpha)) {
                    EXPECT_EQ(Byte(s, x, y, 0), e.b);
                    EXPECT_EQ(Byte(s, x, y, 1), e.g);
                    EXPECT_EQ(Byte(s, x, y, 2), e.r);
                }
                if (c.bits == PIXEL_BITS_24) {
                    EXPECT_EQ(Byte(s, x, y, 3), 255) << "filler byte";
                }
                if (c.exactAlpha) {
                    EXPECT_EQ(Byte(s, x, y, 3), e.a);
                }
            }
        if (c.bits == PIXEL_BITS_32 && !c.exactAlpha) {
            // The two ends of the first row, opaque and fully transparent, are enough to show that
            // the palette's transparency was applied.
            EXPECT_EQ(Byte(s, 0, 0, 3), 255);
            EXPECT_EQ(Byte(s, 4, 0, 3), 0);
        }
    }
}

TEST(PngLoader, GreyDepthsBecomeOneBytePixels) {
    // ImageMagick's own reading of each file (convert FILE -depth 8 pgm:-).
    const std::map<int, std::vector<int>> expected = {
        {1, {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {2, {0, 170, 0, 170, 0, 0, 170, 0, 170, 0, 0, 170, 0, 170, 0}},
        {4, {0, 34, 68, 102, 136, 68, 102, 136, 170, 204, 136, 170, 204, 238, 0}},
        {8, {0, 50, 100, 150, 200, 20, 70, 120, 170, 220, 40, 90, 140, 190, 240}},
        {16, {0, 50, 100, 150, 200, 20, 70, 120, 170, 220, 40, 90, 140, 190, 240}},
    };
    Loaders l;
    // Low depths must be stretched to the full range: level 2 becomes 2 * 85 = 170 at two bits and
    // 2 * 17 = 34 at four. The 16-bit file has to come out the same as the 8-bit one.
    for (auto& [depth, values] : expected) {
        SCOPED_TRACE(depth);
        CSurface s;
        ASSERT_FALSE(l.loaders.LoadFile(s, "data/png_grey" + std::to_string(depth) + ".png"));
        EXPECT_EQ(s.GetPixelBits(), PIXEL_BITS_8);
        // One byte per pixel and no padding, so the pitch equals the width.
        EXPECT_EQ(s.GetPitch(), 5);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(Byte(s, x, y, 0), values[size_t(y * 5 + x)]) << x << "," << y;
    }
}

TEST(PngLoader, GreyWithAlphaCopiesGreyToColour) {
    Loaders l;
    CSurface s;
    ASSERT_FALSE(l.loaders.LoadFile(s, "data/png_grey_alpha.png"));
    EXPECT_EQ(s.GetPixelBits(), PIXEL_BITS_32);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(Byte(s, x, 0, 0), Byte(s, x, 0, 1));
        EXPECT_EQ(Byte(s, x, 0, 1), Byte(s, x, 0, 2));
        // Row 0 is the one to look at, as its alpha takes five different values; row 1 would be
        // 255 all along.
        EXPECT_EQ(Byte(s, x, 0, 3), Source(x, 0).a);
    }
}

TEST(PngLoader, SaveRoundTripsEveryFormat) {
    Loaders l;
    for (PIXEL_BITS bits : {PIXEL_BITS_8, PIXEL_BITS_24, PIXEL_BITS_32}) {
        SCOPED_TRACE(int(bits));
        CSurface s;
        ASSERT_FALSE(s.Init(7, 4, bits, 0));
        for (int y = 0; y < 4; ++y)
            for (int i = 0; i < s.GetPitch(); ++i) s.GetLine(y)[i] = uint8_t(y * 31 + i * 7);
        // The loader sets the filler byte to 255, so the source needs it too or the comparison of
        // whole rows below would fail.
        if (bits == PIXEL_BITS_24)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 7; ++x) s.GetLine(y)[x * 4 + 3] = 255;
        std::vector<uint8_t> out(3, 0xEE);  // bytes already used are kept
        // Save appends to the vector and does not replace it, which is why the image starts at
        // offset 3 when it is read back.
        ASSERT_FALSE(CPng::Save(s, out, 9));
        ASSERT_GT(out.size(), 3u);
        EXPECT_EQ(out[0], 0xEE);
        CSurface back;
        ASSERT_FALSE(test::LoadImageBytes(std::vector<uint8_t>(out.begin() + 3, out.end()), "x.png", back));
        EXPECT_EQ(back.GetPixelBits(), bits);
        // Compares the full pitch, so alpha and filler bytes are covered along with the colour.
        for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(back.GetLine(y), s.GetLine(y), size_t(s.GetPitch())), 0);
    }
}

void ExpectNear(CSurface& s, int x, int y, int r, int g, int b) {
    // The arguments come as red, green, blue but the bytes lie as blue, green, red. JPEG is lossy,
    // so up to 8 steps either way are accepted.
    EXPECT_NEAR(Byte(s, x, y, 0), b, 8);
    EXPECT_NEAR(Byte(s, x, y, 1), g, 8);
    EXPECT_NEAR(Byte(s, x, y, 2), r, 8);
}

TEST(JpgLoader, BaselineAndProgressive) {
    Loaders l;
    for (const char* name : {"data/jpg_baseline.jpg", "data/jpg_progressive.jpg"}) {
        SCOPED_TRACE(name);
        CSurface s;
        ASSERT_FALSE(l.loaders.LoadFile(s, name));
        EXPECT_EQ(s.GetPixelBits(), PIXEL_BITS_24);
        ASSERT_EQ(s.GetWidth(), 16);
        // Rows 2 and 13 have different colours, so a picture loaded upside down fails as well.
        ExpectNear(s, 8, 2, 200, 100, 50);
        ExpectNear(s, 8, 13, 20, 40, 60);
    }
}

TEST(JpgLoader, GreyIsOneBytePixels) {
    Loaders l;
    CSurface s;
    ASSERT_FALSE(l.loaders.LoadFile(s, "data/jpg_grey.jpg"));
    EXPECT_EQ(s.GetPixelBits(), PIXEL_BITS_8);
    // The usual luma weights applied to the colour at this spot in the baseline file: 59.8 + 58.7
    // + 5.7 = 124.2.
    EXPECT_NEAR(Byte(s, 8, 2, 0), 0.299 * 200 + 0.587 * 100 + 0.114 * 50, 8);
}

TEST(JpgLoader, DecodeWithAlphaImage) {
    CJpg jpg;
    const auto colour = ReadFixture("jpg_baseline.jpg");
    const auto grey = ReadFixture("jpg_grey.jpg");
    const auto small = ReadFixture("jpg_small_grey.jpg");
    CSurface s;
    // The second pair of arguments is another JPEG whose grey values become the alpha, which turns
    // the result from 24 into 32 bits.
    ASSERT_FALSE(jpg.Decode(s, colour.data(), colour.size(), grey.data(), grey.size()));
    EXPECT_EQ(s.GetPixelBits(), PIXEL_BITS_32);
    EXPECT_NEAR(Byte(s, 8, 2, 3), 0.299 * 200 + 0.587 * 100 + 0.114 * 50, 8);
    // 5.98 + 23.48 + 6.84 gives about 36, far from the 124 above, so the alpha has to follow the
    // grey picture row by row.
    EXPECT_NEAR(Byte(s, 8, 13, 3), 0.299 * 20 + 0.587 * 40 + 0.114 * 60, 8);
    // An alpha image smaller than the picture would be read past its end.
    EXPECT_TRUE(jpg.Decode(s, colour.data(), colour.size(), small.data(), small.size()));
    // A grey picture cannot take alpha.
    EXPECT_TRUE(jpg.Decode(s, grey.data(), grey.size(), grey.data(), grey.size()));
    // Null with size 0 means no alpha image, so the single byte of colour data is what makes this
    // fail.
    EXPECT_TRUE(jpg.Decode(s, colour.data(), 1, nullptr, 0));
}

TEST(PsdLoader, MergedImage) {
    struct Case {
        const char* file;
        PIXEL_BITS bits;
    } cases[] = {{"psd_rgb_raw.psd", PIXEL_BITS_24},
                 {"psd_rgb_rle.psd", PIXEL_BITS_24},
                 {"psd_rgba_raw.psd", PIXEL_BITS_32},
                 {"psd_rgba_rle.psd", PIXEL_BITS_32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        for (bool matte : {false, true}) {
            // New loaders for each round, so the matte setting of one does not carry over into the
            // next.
            Loaders l;
            l.psd->SetMatte(matte);
            CSurface s;
            ASSERT_FALSE(l.loaders.LoadFile(s, std::string("data/") + c.file));
            EXPECT_EQ(s.GetPixelBits(), c.bits);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x) {
                    const Rgba e = Source(x, y);
                    const int a = c.bits == PIXEL_BITS_24 ? 255 : e.a;
                    EXPECT_EQ(Byte(s, x, y, 3), a);
                    // The colour under zero alpha is left open, and the matte formula below would
                    // divide by zero.
                    if (a == 0) continue;
                    const int colour[3] = {e.b, e.g, e.r};
                    for (int ch = 0; ch < 3; ++ch) {
                        int want = colour[ch];
                        // Takes a white background back out of the colour. At (1, 2) green is 140
                        // and alpha 205: (140 - 255) * 256 / 205 is -143 after truncation, plus
                        // 255 gives 112. Red is 50 there and comes to -1, which is why the clamp
                        // is needed. Opaque pixels stay as they are.
                        if (matte && a != 255) want = std::clamp(((want - 255) * 256) / a + 255, 0, 255);
                        EXPECT_EQ(Byte(s, x, y, ch), want) << x << "," << y << " channel " << ch;
                    }
                }
        }
    }
}

TEST(PsdLoader, AllZeroAlphaIsOpaque) {
    auto data = ReadFixture("psd_rgba_raw.psd");
    // Fifteen bytes are one 5 x 3 plane. This works on the raw file because its planes are stored
    // byte for byte; in the run-length file the same edit would hit packed data.
    ASSERT_GE(data.size(), 15u);
    std::fill(data.end() - 15, data.end(), 0);  // the alpha plane is last
    CSurface s;
    ASSERT_FALSE(test::LoadImageBytes(data, "a.psd", s));
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Byte(s, x, 0, 3), 255);
}

TEST(PsdLoader, LayersWithBlendKeys) {
    CFileFactory files;
    auto file = files.Create();
    ASSERT_FALSE(file->Open("data/psd_layers.psd"));
    // The layer factory needs a renderer, but nothing is drawn here, so the null one will do.
    auto renderer = std::make_shared<CNullRenderer>();
    CLayerFactory layers(renderer);
    CSurfaceFactory surfaces;
    CPsdLoader psd;
    CPsdLoader::LayerRecords records;
    int w = 0, h = 0;
    ASSERT_FALSE(psd.LoadLayers(records, w, h, *file, layers, surfaces));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    ASSERT_EQ(records.size(), 3u);
    // Together with the names L1 to L3 this pins the order of the records as well as the blend
    // modes.
    const int modes[3] = {LAYER_MODE_MULTIPLY, LAYER_MODE_SCREEN, LAYER_MODE_NORMAL};
    const int xs[3] = {0, 1, 2}, ys[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[size_t(i)].first, "L" + std::to_string(i + 1));
        auto& layer = records[size_t(i)].second;
        EXPECT_EQ(layer->GetLayerMode(), modes[i]);
        EXPECT_EQ(layer->GetX(), xs[i]);
        EXPECT_EQ(layer->GetY(), ys[i]);
        EXPECT_EQ(layer->GetAlpha(), 255);
        auto s = layer->GetSurface();
        ASSERT_EQ(s->GetWidth(), 5);
        ASSERT_EQ(s->GetPixelBits(), PIXEL_BITS_32);
        // The coordinates are relative to the layer's own surface, so each layer shows Source(0,
        // 0), which is red 10, green 20, blue 5, wherever it sits on the canvas.
        EXPECT_EQ(s->GetPixel(CPoint(0, 0)), int(0xFF000000u | (10 << 16) | (20 << 8) | 5));
        EXPECT_EQ(uint32_t(s->GetPixel(CPoint(4, 0))) >> 24, 0u);
    }
}

// ---- damaged input ----

uint32_t GetBE32(const std::vector<uint8_t>& d, size_t at) {
    // The bytes are widened before shifting, because a byte of 0x80 or more shifted by 24 as int
    // would reach the sign bit. The caller must make sure that four bytes are there.
    return uint32_t(d[at]) << 24 | uint32_t(d[at + 1]) << 16 | uint32_t(d[at + 2]) << 8 | d[at + 3];
}

// Renews the checksum of an edited chunk, so that a loader has to judge the new values and cannot
// stop at a wrong checksum. A chunk is length, type, data and CRC; the CRC covers type and data,
// so it starts 4 bytes in. For the header chunk at 8 with 13 data bytes it is stored at 8 + 8 + 13
// = 29.
void PatchPngChunk(std::vector<uint8_t>& png, size_t chunkStart) {
    const uint32_t length = GetBE32(png, chunkStart);
    const uint32_t crc = uint32_t(crc32(0, png.data() + chunkStart + 4, length + 4));
    const size_t at = chunkStart + 8 + length;
    for (int i = 0; i < 4; ++i) png[at + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

void PutBE32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    // Highest byte first: 16385 is 0x4001 and becomes 00 00 40 01.
    for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// Returns true on failure, like the loaders. The name matters for its extension; no file of that
// name is opened from disk.
bool LoadBytes(const std::vector<uint8_t>& bytes, const char* name) {
    CSurface s;
    return test::LoadImageBytes(bytes, name, s);
}

TEST(DamagedImages, EveryTruncationFails) {
    for (const char* name : {"png_rgba.png", "png_rgba_interlaced.png", "jpg_baseline.jpg", "jpg_progressive.jpg",
                             "psd_rgba_rle.psd", "psd_rgb_raw.psd"}) {
        SCOPED_TRACE(name);
        const auto full = ReadFixture(name);
        // Shows that the whole file loads, so that the failures below come from the cut alone.
        ASSERT_FALSE(LoadBytes(full, name));
        // Starts with an empty file and ends with just the last byte missing.
        for (size_t n = 0; n < full.size(); ++n)
            ASSERT_TRUE(LoadBytes(std::vector<uint8_t>(full.begin(), full.begin() + long(n)), name)) << n;
    }
}

TEST(DamagedImages, EveryTruncationOfLayersFails) {
    const auto full = ReadFixture("psd_layers.psd");
    auto renderer = std::make_shared<CNullRenderer>();
    CLayerFactory layers(renderer);
    CSurfaceFactory surfaces;
    CPsdLoader psd;
    // Where the layer records and their channel data end: past it only the
    // global mask and the merged image are cut.
    size_t layersEnd = 26;
    // 26 is the size of the PSD header. The colour mode data and the image resources follow, each
    // a four-byte length and then that many bytes.
    for (int block = 0; block < 2; ++block) layersEnd += 4 + GetBE32(full, layersEnd);
    // Next comes the length of the whole layer and mask section, then that of the layer part
    // inside it. The second one, at + 4, is used, and 8 steps over both length fields.
    layersEnd += 8 + GetBE32(full, layersEnd + 4);
    // Runs up to and including the full size, so the undamaged file is tried as well.
    for (size_t n = 0; n <= full.size(); ++n) {
        test::CMemoryFileFactory files;
        files.files["a.psd"].assign(full.begin(), full.begin() + long(n));
        auto file = files.Create();
        ASSERT_FALSE(file->Open("a.psd"));
        CPsdLoader::LayerRecords records;
        int w, h;
        const bool failed = psd.LoadLayers(records, w, h, *file, layers, surfaces);
        // The section may end with one byte of padding that is not needed.
        if (n >= layersEnd) {
            EXPECT_FALSE(failed) << n;
        } else if (n + 1 < layersEnd) {
            // A cut exactly one byte short of layersEnd falls into neither branch, because that
            // byte may be padding and either outcome is fine.
            EXPECT_TRUE(failed) << n;
            // Layers read before the failure must not be handed out as a partial result.
            EXPECT_TRUE(records.empty());
        }
    }
}

TEST(DamagedImages, PngSizes) {
    const auto original = ReadFixture("png_rgb.png");
    struct Case {
        // The first two go one past 16384 on one side. 16000 x 16000 keeps both sides below that
        // but asks for 256 million pixels, and 0x7FFFFFFF is the largest width the PNG format
        // allows.
        uint32_t w, h;
    } cases[] = {{16385, 1}, {1, 16385}, {16000, 16000}, {0x7FFFFFFF, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        auto png = original;
        // The eight-byte signature, the chunk length and the chunk type put the width at 16 and
        // the height at 20.
        PutBE32(png, 16, c.w);
        PutBE32(png, 20, c.h);
        PatchPngChunk(png, 8);
        EXPECT_TRUE(LoadBytes(png, "a.png"));
    }
}

// Where the JPEG frame header with this marker starts; 0 when there is none.
size_t FindFrameHeader(const std::vector<uint8_t>& jpg, uint8_t marker) {
    // Starts behind the two-byte start marker, so a hit cannot be at 0 and 0 is free to mean none.
    // The bound keeps the size fields, which reach up to i + 8, inside the data.
    for (size_t i = 2; i + 9 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == marker) return i;
    return 0;
}

TEST(DamagedImages, JpegSizes) {
    auto jpg = ReadFixture("jpg_baseline.jpg");
    size_t sof = FindFrameHeader(jpg, 0xC0);
    ASSERT_NE(sof, 0u);
    // The height sits at + 5 and the width at + 7, two bytes each with the high byte first; 0x4E20
    // is 20000.
    jpg[sof + 5] = 0x4E;  // height 20000
    jpg[sof + 6] = 0x20;
    EXPECT_TRUE(LoadBytes(jpg, "a.jpg"));

    // A progressive file claiming 16000 x 16000 from a few hundred bytes.
    auto progressive = ReadFixture("jpg_progressive.jpg");
    sof = FindFrameHeader(progressive, 0xC2);
    ASSERT_NE(sof, 0u);
    // Height first, then width, both set to 0x3E80, which is 16000.
    for (size_t at : {sof + 5, sof + 7}) {
        progressive[at] = 0x3E;
        progressive[at + 1] = 0x80;
    }
    EXPECT_TRUE(LoadBytes(progressive, "a.jpg"));
}

TEST(DamagedImages, PsdHeadersAndRuns) {
    const auto raw = ReadFixture("psd_rgb_raw.psd");
    const auto rle = ReadFixture("psd_rgb_rle.psd");
    // Takes the file by value, so raw and rle stay intact and each check below damages one thing
    // at a time.
    auto patched = [](std::vector<uint8_t> d, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), d.begin() + long(at));
        return d;
    };
    // Header fields used here: channel count at 12, height at 14, width at 18, depth at 22 and
    // colour mode at 24, with the high byte first.
    EXPECT_TRUE(LoadBytes(patched(raw, 22, {0, 16}), "a.psd")) << "16-bit depth";
    EXPECT_TRUE(LoadBytes(patched(raw, 24, {0, 4}), "a.psd")) << "CMYK";
    EXPECT_TRUE(LoadBytes(patched(raw, 12, {0, 5}), "a.psd")) << "5 channels";
    EXPECT_TRUE(LoadBytes(patched(raw, 18, {0, 0, 0x4E, 0x20}), "a.psd")) << "width 20000";
    // 0x03E8 is 1000 rows, where the file holds data for 3.
    EXPECT_TRUE(LoadBytes(patched(raw, 14, {0, 0, 0x03, 0xE8}), "a.psd")) << "height beyond the data";
    // 16000 x 16000 from a few hundred bytes: refused before a gigabyte of
    // pixels is made.
    EXPECT_TRUE(LoadBytes(patched(raw, 14, {0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80}), "a.psd"));
    EXPECT_TRUE(LoadBytes(patched(rle, 14, {0, 0, 0x3E, 0x80, 0, 0, 0x3E, 0x80}), "a.psd"));

    // Run-length data: find the row-count table after the compression field.
    size_t p = 26;
    // Passes the colour mode data, the image resources and the layer section, each with its length
    // in front. p then stands at the compression field, whose low byte is 1 for run-length data.
    for (int block = 0; block < 3; ++block) p += 4 + GetBE32(rle, p);
    ASSERT_EQ(rle[p + 1], 1);
    // The table has a two-byte count for each of the 3 rows in each of the 3 channels, 18 bytes in
    // all; the packed rows start right behind it.
    const size_t table = p + 2, rows = table + 3 * 3 * 2;
    ASSERT_FALSE(LoadBytes(rle, "a.psd"));
    EXPECT_TRUE(LoadBytes(patched(rle, table, {0xFF, 0xFF}), "a.psd")) << "count past the data";
    // 0x7F announces 128 literal bytes for a row that is 5 wide.
    EXPECT_TRUE(LoadBytes(patched(rle, rows, {0x7F}), "a.psd")) << "literal run past the width";
    // A control byte above 0x80 repeats the next byte 257 minus itself times, so 0x81 asks for 257
    // - 129 = 128 pixels.
    EXPECT_TRUE(LoadBytes(patched(rle, rows, {0x81}), "a.psd")) << "repeat run past the width";
}

// ---- names and extensions ----

TEST(GraphicLoaders, ExtensionSearchOrder) {
    Loaders l;
    CSurface s;
    // Both candidates exist, and their widths tell which one was taken: 5 for the PNG, 16 for the
    // JPEG.
    ASSERT_FALSE(l.loaders.LoadFile(s, "data/order_both"));
    EXPECT_EQ(s.GetWidth(), 5) << "name.png before name.jpg";
    ASSERT_FALSE(l.loaders.LoadFile(s, "data/order_jpg_only"));
    EXPECT_EQ(s.GetWidth(), 16);
    ASSERT_FALSE(l.loaders.LoadFile(s, "data/mixed_case.Png"));
    EXPECT_EQ(s.GetPixelBits(), PIXEL_BITS_32) << ".Png matches no list; every loader is tried";
    ASSERT_FALSE(l.loaders.LoadFile(s, "data/jpeg_named.png"));
    EXPECT_EQ(s.GetWidth(), 16) << "a JPEG behind a .png name still loads";
    EXPECT_TRUE(l.loaders.LoadFile(s, "data/missing"));
}

TEST(GraphicLoaders, CandidateNamesInOrder) {
    // Records every name opened.
    struct CRecordingFactory : IFileFactory {
        // Filled by the files this factory makes, through a reference, so the factory has to
        // outlive them.
        std::vector<std::string> names;
        test::FileMap none;
        struct CRecordingFile : test::CMemoryFile {
            CRecordingFile(const test::FileMap& m, std::vector<std::string>& n) : CMemoryFile(m), names(n) {}
            bool Open(std::string_view name) override {
                names.emplace_back(name);
                // True means the file could not be opened, so the search goes on until it has run
                // out of names.
                return true;
            }
            std::vector<std::string>& names;
        };
        std::shared_ptr<CFile> Create() override { return std::make_shared<CRecordingFile>(none, names); }
    } factory;
    CGraphicLoaders loaders(factory);
    loaders.AddLoader(std::make_shared<CPng>());
    loaders.AddLoader(std::make_shared<CJpg>());
    loaders.AddLoader(std::make_shared<CPsdLoader>());
    CSurface s;
    EXPECT_TRUE(loaders.LoadFile(s, "bg"));
    // The name comes first as given, then each loader's extensions in the order the loaders were
    // added, lower case before upper case.
    const std::vector<std::string> want = {"bg",     "bg.png",  "bg.PNG", "bg.jpg", "bg.jpeg",
                                           "bg.JPG", "bg.JPEG", "bg.psd", "bg.PSD"};
    EXPECT_EQ(factory.names, want);
}

TEST(GraphicLoaders, ExtensionOfName) {
    // Backslashes separate directories too, and a dot in a directory name does not start an
    // extension.
    EXPECT_EQ(FileExtension("a\\b.c\\name.png"), "png");
    EXPECT_EQ(FileExtension("dir.v2\\name"), "");
    EXPECT_EQ(FileExtension("name."), "");
    EXPECT_EQ(FileExtension("name"), "");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// A few hundred bytes that claim 16384 x 16384 pixels must fail before the
// gigabyte of pixels is made.
TEST(JpgLoader, SizeOutOfProportionToTheFileIsRefused) {
    struct SCase {
        const char* file;
        // Tells the search below which frame header to rewrite, as the two kinds of file use
        // different markers.
        uint8_t frameMarker;  // SOF0 baseline, SOF2 progressive
        int width, height;
        bool loads;
    };
    const SCase cases[] = {
        {"jpg_baseline.jpg", 0xC0, 16384, 16384, false}, {"jpg_progressive.jpg", 0xC2, 16384, 16384, false},
        {"jpg_baseline.jpg", 0xC0, 4096, 4096, false},   {"jpg_grey.jpg", 0xC0, 16384, 1024, false},
        {"jpg_baseline.jpg", 0xC0, 16, 16, true},  // the fixture's own size
    };
    for (const SCase& c : cases) {
        // A new copy for each case, since the size is overwritten in place.
        auto bytes = ReadFixture(c.file);
        size_t at = 2;
        while (at + 9 < bytes.size() && !(bytes[at] == 0xFF && bytes[at + 1] == c.frameMarker)) ++at;
        // Fails the test if the search ran off the end, before the writes below would land outside
        // the frame header.
        ASSERT_LT(at + 9, bytes.size()) << c.file;
        // High byte first, so 16384, which is 0x4000, is written as 0x40 and 0x00.
        bytes[at + 5] = static_cast<uint8_t>(c.height >> 8);
        bytes[at + 6] = static_cast<uint8_t>(c.height);
        bytes[at + 7] = static_cast<uint8_t>(c.width >> 8);
        bytes[at + 8] = static_cast<uint8_t>(c.width);
        CJpg jpg;
        CSurface s;
        // Decode returns true on failure. The last case writes the true size back and must load,
        // which shows that the patching itself does no damage.
        EXPECT_EQ(jpg.Decode(s, bytes.data(), bytes.size(), nullptr, 0), !c.loads) << c.file << " " << c.width;
        EXPECT_EQ(s.GetWidth(), c.loads ? c.width : 0) << c.file << " " << c.width << ": no pixels made";
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Counts how often a file is asked for.
class CCountingFactory : public test::CMemoryFileFactory {
public:
    int created = 0;
    std::shared_ptr<CFile> Create() override {
        ++created;
        return test::CMemoryFileFactory::Create();
    }
};

// A missing picture is looked for once while the game data stays the same;
// a found but broken one is read again each time.
TEST(GraphicLoaders, MissingPicturesAreRememberedUntilTheDataChanges) {
    CCountingFactory files;
    // Three bytes that can be opened but are no image: present, unlike the missing picture, yet
    // impossible to load.
    files.files["broken.png"] = {1, 2, 3};
    CGraphicLoaders loaders(files);
    loaders.AddLoader(std::make_shared<CPng>());
    loaders.AddLoader(std::make_shared<CJpg>());
    CSurface surface;
    EXPECT_TRUE(loaders.LoadFile(surface, "missing"));
    const int probes = files.created;
    // One failed load tries several candidate names, so a single request would mean that the
    // search had stopped early.
    EXPECT_GT(probes, 1);
    EXPECT_TRUE(loaders.LoadFile(surface, "missing"));
    // An unchanged count means that the second load failed from memory, without asking for a
    // single file.
    EXPECT_EQ(files.created, probes);

    EXPECT_TRUE(loaders.LoadFile(surface, "broken.png"));
    const int broken = files.created;
    EXPECT_TRUE(loaders.LoadFile(surface, "broken.png"));
    EXPECT_GT(files.created, broken);

    files.files["missing.png"] = test::ReadFixture("png_rgb.png");
    // The picture exists by now, under a name the first search tried, but the remembered miss
    // still wins.
    EXPECT_TRUE(loaders.LoadFile(surface, "missing"));
    // Drops what is remembered about missing names, so code that adds or swaps game data has to
    // call it before new pictures can be found.
    platform::ClearPathCache();
    EXPECT_FALSE(loaders.LoadFile(surface, "missing"));
}

}  // namespace
}  // namespace velmora
