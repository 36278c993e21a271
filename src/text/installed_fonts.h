// Fonts installed on the machine, through fontconfig. Games made elsewhere
// name faces such as "ＭＳ ゴシック" or "MS Mincho"; they resolve to the
// installed font fontconfig ranks best for the name, or to the best font
// that covers the game's language, so that a game always gets a font.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/freetype_face.h"

namespace velmora {

struct CInstalledFont {
    std::string family;
    std::string path;
    int index = 0;
    CFreeTypeFace::CSynthetic synthetic;
};

// The installed fonts for a face name (UTF-8, without "@"), best first: a
// font of that family if there is one, then fonts covering the language of
// the Windows character set (Japanese for Shift_JIS and most others) in
// fontconfig's order, a serif face for Mincho-like names, a proportional
// one for names such as "MS PGothic". Empty when fontconfig knows no
// outline font at all. Answers are remembered for the process.
std::vector<CInstalledFont> ResolveInstalledFont(std::string_view face, int charset, bool bold, bool italic);

// The face names (UTF-8) of installed outline font families, sorted, each
// once, then the same names with "@" (vertical variants) unless
// skipVertical. trueTypeOnly: TrueType and OpenType fonts only;
// fixedPitchOnly: fonts with fixed or dual spacing only; sjisOnly: fonts
// covering Japanese only. A family is named as it is in Japanese when the
// font has such a name. True when fontconfig cannot list fonts.
bool EnumerateFonts(std::vector<std::string>& names, bool skipVertical, bool trueTypeOnly, bool fixedPitchOnly,
                    bool sjisOnly);

}  // namespace velmora
