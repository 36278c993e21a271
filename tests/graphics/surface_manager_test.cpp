// Reference counts, the byte limit and the release order of the surface cache.
#include "graphics/surface_manager.h"

#include <gtest/gtest.h>

#include "graphics/test_memory_file.h"

namespace velmora {
namespace {

// Makes an n x n PIXEL_BITS_32 surface (4 n^2 bytes) from a file holding n.
class CSizeLoader : public IGraphicLoader {
public:
    int loads = 0;
    void GetExtensions(std::vector<std::string>& e) const override { e = {"sz"}; }
    bool Load(ISurface& surface, CFile& file) override {
        uint8_t n;
        if (file.Read(&n, 1) != 1) return true;
        ++loads;
        return surface.Init(n, n, PIXEL_BITS_32, 0);
    }
};

struct Fixture {
    test::CMemoryFileFactory files;
    CGraphicLoaders loaders{files};
    std::shared_ptr<CSizeLoader> loader = std::make_shared<CSizeLoader>();
    CSurfaceFactory factory;
    Fixture() {
        files.files["a.sz"] = {2};  // 16 bytes
        files.files["b.sz"] = {3};  // 36 bytes
        files.files["c.sz"] = {4};  // 64 bytes
        loaders.AddLoader(loader);
    }
};

TEST(SurfaceManager, SameNameSharesOneSurface) {
    Fixture f;
    CSurfaceManager m(f.factory, f.loaders, 0);
    auto a1 = m.GetSurface("a");
    auto a2 = m.GetSurface("a");
    ASSERT_TRUE(a1);
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(m.GetRefCount(a1), 2);
    EXPECT_EQ(f.loader->loads, 1);
    m.ReleaseSurface(a1);
    EXPECT_EQ(m.GetRefCount(a1), 1);
    EXPECT_EQ(m.GetActiveSurfaces().size(), 1u);
    m.ReleaseSurface(a1);
    EXPECT_EQ(m.GetRefCount(a1), 0);
    EXPECT_TRUE(m.GetActiveSurfaces().empty());
}

TEST(SurfaceManager, LimitZeroDropsAtOnce) {
    Fixture f;
    CSurfaceManager m(f.factory, f.loaders, 0);
    auto a = m.GetSurface("a");
    EXPECT_EQ(m.GetTotalBytes(), 16);
    m.ReleaseSurface(a);
    EXPECT_EQ(m.GetTotalBytes(), 0);
    EXPECT_TRUE(m.GetCachedSurfaces().empty());
    m.GetSurface("a");
    EXPECT_EQ(f.loader->loads, 2);
}

TEST(SurfaceManager, ReleasedSurfaceComesBackWithoutDecoding) {
    Fixture f;
    CSurfaceManager m(f.factory, f.loaders, 1000);
    auto a = m.GetSurface("a");
    m.ReleaseSurface(a);
    EXPECT_EQ(m.GetCachedSurfaces().count("a"), 1u);
    EXPECT_EQ(m.GetTotalBytes(), 16);
    auto again = m.GetSurface("a");
    EXPECT_EQ(again, a);
    EXPECT_EQ(f.loader->loads, 1);
    EXPECT_EQ(m.GetTotalBytes(), 16);
    EXPECT_EQ(m.GetRefCount(again), 1);
    EXPECT_TRUE(m.GetCachedSurfaces().empty());
}

TEST(SurfaceManager, TrimDropsOldestReleaseFirst) {
    Fixture f;
    CSurfaceManager m(f.factory, f.loaders, 60);
    auto a = m.GetSurface("a");
    auto b = m.GetSurface("b");
    m.ReleaseSurface(b);  // total 52 <= 60: cached
    m.ReleaseSurface(a);  // cached, after b
    EXPECT_EQ(m.GetCachedSurfaces().size(), 2u);
    // A miss trims only while over the limit: nothing yet.
    auto c = m.GetSurface("c");  // total 116
    EXPECT_EQ(m.GetCachedSurfaces().size(), 2u);
    EXPECT_EQ(m.GetTotalBytes(), 116);
    // Released while over the limit: dropped, not cached.
    m.ReleaseSurface(c);
    EXPECT_EQ(m.GetTotalBytes(), 52);
    EXPECT_EQ(m.GetCachedSurfaces().count("c"), 0u);
    // Next miss: c (64) pushes over the limit after loading; trimming happens
    // before the load, so both cached ones stay until then.
    c = m.GetSurface("c");
    EXPECT_EQ(m.GetTotalBytes(), 116);
    m.TrimCache();
    EXPECT_EQ(m.GetCachedSurfaces().count("b"), 0u) << "b was released first";
    EXPECT_EQ(m.GetCachedSurfaces().count("a"), 0u);
    EXPECT_EQ(m.GetTotalBytes(), 64);
}

TEST(SurfaceManager, RemoveAndClearKeepTheTotal) {
    Fixture f;
    CSurfaceManager m(f.factory, f.loaders, 1000);
    m.ReleaseSurface(m.GetSurface("a"));
    m.ReleaseSurface(m.GetSurface("b"));
    auto c = m.GetSurface("c");
    m.RemoveCached("a");
    EXPECT_EQ(m.GetTotalBytes(), 100);
    m.RemoveCached("c");  // active, not cached: untouched
    EXPECT_EQ(m.GetTotalBytes(), 100);
    m.ClearCache();
    EXPECT_EQ(m.GetTotalBytes(), 64);
    EXPECT_TRUE(m.GetCachedSurfaces().empty());
    // A cleared name decodes again, and the order queue held no stale entry.
    m.ReleaseSurface(m.GetSurface("a"));
    EXPECT_EQ(m.GetCachedSurfaces().size(), 1u);
}

TEST(SurfaceManager, UnknownSurfacesAndMissingFiles) {
    Fixture f;
    CSurfaceManager m(f.factory, f.loaders, 1000);
    EXPECT_EQ(m.GetSurface("missing"), nullptr);
    EXPECT_TRUE(m.GetActiveSurfaces().empty());
    auto stranger = std::make_shared<CSurface>();
    m.ReleaseSurface(stranger);
    m.ReleaseSurface(nullptr);
    EXPECT_EQ(m.GetTotalBytes(), 0);
}

TEST(SurfaceManager, Listing) {
    Fixture f;
    CSurfaceManager m(f.factory, f.loaders, 0);
    auto a = m.GetSurface("a");
    auto b = m.GetSurface("b");
    double mb = 0;
    EXPECT_EQ(CSurfaceManager::ListNames(m.GetActiveSurfaces(), mb), "a, b, ");
    EXPECT_DOUBLE_EQ(mb, 52.0 / (1024 * 1024));
}

}  // namespace
}  // namespace velmora
