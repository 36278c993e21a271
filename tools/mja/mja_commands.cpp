/*
 * Builds an MJA movie in memory and describes an existing one. Create starts with an eight-byte
 * header, lets AddFrame append one JPEG per picture, or two with alpha, each behind its length,
 * and writes the file only after the last picture has succeeded. The first picture fixes the size
 * that the later ones must match. Info reads the index of a movie and decodes just its first
 * picture to learn the dimensions.
 */
#include "mja_commands.h"

#include <cstdio>
#include <memory>

#include "file/byte_order.h"
#include "file/file_factory.h"
#include "graphics/jpg_loader.h"
#include "graphics/jpg_writer.h"
#include "graphics/png_loader.h"
#include "layer/mja.h"
#include "platform/file_system.h"
#include "progress_bar.h"

namespace velmora::mja {

namespace {

int Error(const std::string& text) {
    std::fprintf(stderr, "velmora-mja: %s\n", text.c_str());
    return 1;
}

// Looks at the first two bytes, the JPEG start marker, and not at the file name. Anything else is
// tried as PNG.
bool IsJpeg(const std::vector<uint8_t>& bytes) { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

// A grey picture becomes colour, so that it can carry an alpha picture.
void ToColour(CSurface& picture) {
    // Only 8-bit pictures are changed; a picture with alpha keeps its channel.
    if (picture.GetPixelBits() != PIXEL_BITS_8) return;
    CSurface colour;
    if (colour.Init(picture.GetWidth(), picture.GetHeight(), PIXEL_BITS_24, 0)) return;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        const uint8_t* from = picture.GetLine(y);
        uint8_t* to = colour.GetLine(y);
        for (int x = 0; x < picture.GetWidth(); ++x) {
            // Pixels take four bytes in the 24-bit format too, so pixel 5 starts at byte 20. The
            // grey value goes into all three colour bytes.
            to[x * 4] = to[x * 4 + 1] = to[x * 4 + 2] = from[x];
            to[x * 4 + 3] = 0xFF;
        }
    }
    (void)picture.Init(colour.GetWidth(), colour.GetHeight(), PIXEL_BITS_24, 0);
    // Both surfaces were set up with the same size and format, so whole rows including their
    // padding can be copied.
    for (int y = 0; y < picture.GetHeight(); ++y)
        std::copy(colour.GetLine(y), colour.GetLine(y) + colour.GetPitch(), picture.GetLine(y));
}

// A part of 300 bytes makes out grow by 304: the length comes first so that a reader can step from
// part to part.
void AppendPart(std::vector<uint8_t>& out, const std::vector<uint8_t>& part) {
    uint8_t size[4];
    Store32(size, uint32_t(part.size()));
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), part.begin(), part.end());
}

// Reads one picture file and appends its picture (and alpha picture) to out.
// Returns an error text, empty on success.
std::string AddFrame(const std::string& name, const SCreateOptions& options, int& width, int& height,
                     std::vector<uint8_t>& out) {
    CFileFactory files;
    std::vector<uint8_t> bytes;
    // The whole file is read, since its bytes decide the format and may be stored unchanged.
    if (ReadWholeFile(files, name, bytes)) return "cannot read " + name;
    CSurface picture;
    CFile file;
    const bool jpeg = IsJpeg(bytes);
    // Both branches yield true on failure. JPEG is decoded from the bytes in memory, PNG through a
    // file opened anew.
    if (jpeg ? CJpg().Decode(picture, bytes.data(), bytes.size(), nullptr, 0)
             : (file.Open(name) || CPng().Load(picture, file)))
        return name + " is no PNG or JPEG picture that can be read";
    // A negative width means that no picture has been added yet. If the first one is 640 x 480, a
    // later one of 640 x 360 is refused.
    if (width < 0) {
        width = picture.GetWidth();
        height = picture.GetHeight();
    } else if (picture.GetWidth() != width || picture.GetHeight() != height) {
        return name + " is " + std::to_string(picture.GetWidth()) + " x " + std::to_string(picture.GetHeight()) +
               ", the first picture " + std::to_string(width) + " x " + std::to_string(height);
    }
    const bool hasAlpha = picture.GetPixelBits() == PIXEL_BITS_32;
    if (hasAlpha && !options.alpha)
        std::fprintf(stderr, "velmora-mja: %s: its alpha channel is left out (use --alpha)\n", name.c_str());

    // A colour JPEG goes in as it is: encoding it again would lose detail.
    std::vector<uint8_t> colour;
    // Decoding was still needed for such a file, to check that it is readable and has the right
    // size. A grey JPEG is 8-bit and takes the other branch, so it is encoded again.
    if (jpeg && picture.GetPixelBits() == PIXEL_BITS_24) {
        colour = bytes;
    } else {
        if (options.alpha) ToColour(picture);
        if (EncodeJpeg(picture, EJpegSource::COLOUR, options.quality, colour)) return "cannot encode " + name;
    }
    // The colour part must come before the alpha part, and nothing is appended for the picture
    // until its colour part is ready.
    AppendPart(out, colour);
    if (!options.alpha) return {};
    std::vector<uint8_t> alpha;
    if (hasAlpha) {
        if (EncodeJpeg(picture, EJpegSource::ALPHA, options.quality, alpha)) return "cannot encode " + name;
    } else {
        // The alpha flag in the header holds for the whole movie, so a picture without alpha still
        // needs a second part: a grey picture of 0xFF, fully opaque.
        CSurface opaque;
        if (opaque.Init(width, height, PIXEL_BITS_8, 0)) return "no memory for " + name;
        opaque.Fill(0xFF);
        if (EncodeJpeg(opaque, EJpegSource::COLOUR, options.quality, alpha)) return "cannot encode " + name;
    }
    AppendPart(out, alpha);
    return {};
}

}  // namespace

int Create(const std::string& out, const std::vector<std::string>& frames, const SCreateOptions& options) {
    if (frames.empty()) return Error("no pictures given");
    if (options.framesPerSecond == 0) return Error("--fps must be at least 1");
    // Three letters, one flag byte, then four bytes for the frame rate, which are filled in on the
    // next line.
    std::vector<uint8_t> bytes = {'M', 'J', 'A', uint8_t(options.alpha ? SMjaIndex::kAlphaFlag : 0), 0, 0, 0, 0};
    Store32(bytes.data() + 4, options.framesPerSecond);
    // -1 tells AddFrame that the size is still open.
    int width = -1, height = -1;
    {
        // The inner block ends the life of the progress bar before the summary is printed.
        tools::CProgressBar bar("encoding");
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::string problem = AddFrame(frames[i], options, width, height, bytes);
            // Leaving here writes nothing, so an existing file at out stays as it was.
            if (!problem.empty()) return Error(problem);
            bar(i + 1, frames.size());
        }
    }
    if (platform::WriteFileAtomically(out, bytes)) return Error("cannot write " + out);
    std::printf("%s: %zu pictures of %d x %d at %u per second%s, %zu bytes\n", out.c_str(), frames.size(), width,
                height, options.framesPerSecond, options.alpha ? " with alpha" : "", bytes.size());
    return 0;
}

int Info(const std::string& name) {
    auto file = std::make_shared<CFile>();
    if (file->Open(name)) return Error("cannot open " + name);
    SMjaIndex index;
    std::string error;
    if (ReadMjaIndex(*file, index, error)) return Error(name + ": " + error);
    std::vector<uint8_t> first(index.pictures[0].size);
    CSurface picture;
    // The tests stop at the first failure, so only bytes that were read completely are decoded. A
    // failure costs just the size line; the other values come from the index.
    const bool readable = file->Seek(index.pictures[0].position, 0) == 0 &&
                          file->Read(first.data(), first.size()) == first.size() &&
                          !CJpg().Decode(picture, first.data(), first.size(), nullptr, 0);
    std::printf("file: %s\n", name.c_str());
    std::printf("pictures: %zu\n", index.pictures.size());
    std::printf("frames per second: %u\n", index.framesPerSecond);
    // Divided as floating point to keep fractions: 45 pictures at 30 per second last 1.500 s,
    // where whole numbers would give 1.
    std::printf("duration: %.3f s\n", double(index.pictures.size()) / double(index.framesPerSecond));
    std::printf("alpha: %s\n", index.HasAlpha() ? "yes" : "no");
    if (readable)
        std::printf("size: %d x %d\n", picture.GetWidth(), picture.GetHeight());
    else
        std::printf("size: unknown (the first picture cannot be decoded)\n");
    std::printf("largest picture: %u bytes\n", index.largestSize);
    if (index.HasAlpha()) std::printf("largest alpha picture: %u bytes\n", index.largestAlphaSize);
    return 0;
}

}  // namespace velmora::mja
