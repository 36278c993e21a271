// The commands of velmora-font. Each returns the process exit status and
// writes its messages to stderr.
#pragma once

#include <string>

namespace velmora::font {

struct CRftOptions {
    std::string out;
    std::string fontFile;
    int size = 0;
    // The magic's digit: '0' ... '3'.
    char format = '3';
    // rft3 only: codes are UTF-16 units instead of CP932.
    bool utf8 = false;
    // 32-bit glyph images with alpha (rft2, or rft3 with COLOR_32).
    bool color = false;
};

// Renders every character the font has in the format's code ranges.
int MakeRft(const CRftOptions& options);
// Prints the installed families the engine enumerates for scripts.
int ListFonts(bool monospace);

}  // namespace velmora::font
