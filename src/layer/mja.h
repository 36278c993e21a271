// MJA movies: JPEG pictures (each optionally followed by a grey JPEG that
// becomes its alpha) played at a fixed frame rate into one surface. A CMja is
// the attachment of an image layer node, which updates it before each render.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "file/file.h"
#include "graphics/jpg_loader.h"
#include "graphics/surface.h"
#include "layer/velmora_layer.h"

namespace velmora {

// Where each picture of an MJA file lies.
struct SMjaPicture {
    int64_t position = 0;
    uint32_t size = 0;
    int64_t alphaPosition = 0;
    uint32_t alphaSize = 0;
};

struct SMjaIndex {
    // Flag bit 0: every picture is followed by an alpha picture.
    static constexpr uint8_t kAlphaFlag = 1;
    // Beyond these a file is refused rather than indexed.
    static constexpr size_t kMaxPictures = size_t{1} << 20;
    static constexpr uint32_t kMaxPictureSize = uint32_t{256} << 20;

    uint8_t flags = 0;
    uint32_t framesPerSecond = 0;
    std::vector<SMjaPicture> pictures;
    uint32_t largestSize = 0;
    uint32_t largestAlphaSize = 0;

    bool HasAlpha() const { return (flags & kAlphaFlag) != 0; }
};

// Reads the header of an open MJA file and walks its size fields, checking
// each against the bytes really there. True on failure; error says why (a
// wrong signature, a frame rate of 0, no pictures, a size that runs past
// the end of the file).
[[nodiscard]] bool ReadMjaIndex(CFile& file, SMjaIndex& index, std::string& error);

class CMja : public ILayerAttachment {
public:
    CMja();
    ~CMja() override;
    CMja(const CMja&) = delete;
    CMja& operator=(const CMja&) = delete;

    // Indexes file and shows picture 0 in target; the clock starts at the
    // first Update. True on failure (logged), and the movie stays stopped.
    [[nodiscard]] virtual bool Open(std::shared_ptr<ISurface> target, std::shared_ptr<CFile> file, bool loop);
    // Shows the picture whose time has come; true when a new picture went
    // into the target.
    bool Update() override;
    bool IsBusy() const override { return IsPlaying(); }
    // False once stopped on the last picture, or before a successful Open.
    virtual bool IsPlaying() const { return m_frameDuration != 0; }

    size_t GetPictureCount() const { return m_index.size(); }
    // The picture now in the target; -1 before the first one decoded.
    int GetShownPicture() const { return m_shown; }

private:
    // Decodes picture i into the target; the target keeps its picture when
    // the picture cannot be read or decoded. True when it changed.
    bool ShowPicture(size_t i);

    std::unique_ptr<CJpg> m_decoder;
    std::shared_ptr<ISurface> m_target;
    std::shared_ptr<CFile> m_file;
    uint8_t m_flags = 0;
    std::vector<SMjaPicture> m_index;
    bool m_loop = false;
    uint32_t m_start = 0;
    bool m_clockStarted = false;
    double m_frameDuration = 0;
    std::vector<uint8_t> m_data;
    std::vector<uint8_t> m_alpha;
    // Pictures are decoded here first, so that a broken one never reaches
    // the target.
    CSurface m_decoded;
    int m_shown = -1;
    // The picture last tried: a broken one is not decoded again every frame.
    int m_tried = -1;
};

}  // namespace velmora
