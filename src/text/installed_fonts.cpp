/*
 * Turns a face name into a ranked list of font files through fontconfig, and lists family names
 * under filters. A lookup that misses the cache builds a pattern from name, language and style,
 * lets fontconfig sort its fonts by it, ranks that list again by name, language, serif and
 * spacing, and copies the first font of each family into plain structs. Both entry points share
 * one configuration, set up on first use. Without it a lookup gives an empty list and an
 * enumeration reports failure.
 */
#include "text/installed_fonts.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include <fontconfig/fontconfig.h>

namespace velmora {

namespace {

// How many installed fonts one face may draw from (its own and fallbacks).
constexpr size_t kMaxCandidates = 8;

FcConfig* Config() {
    // The setup runs once, at the first call, and a failure is kept as well, so later calls get
    // null without another try. The configuration from FcConfigGetCurrent belongs to fontconfig,
    // and callers must not destroy it.
    static FcConfig* const kConfig = [] {
        if (!FcInit()) return static_cast<FcConfig*>(nullptr);
        // Fontconfig's caches go with the process, not into leak reports.
        std::atexit([] { FcFini(); });
        return FcConfigGetCurrent();
    }();
    return kConfig;
}

struct CPatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct CFontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct CObjectSetDeleter {
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using CPattern = std::unique_ptr<FcPattern, CPatternDeleter>;
using CFontSet = std::unique_ptr<FcFontSet, CFontSetDeleter>;

const FcChar8* Fc(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

bool Contains(std::string_view text, std::string_view part) {
    // Just ASCII letters are folded; the bytes of UTF-8 names such as 明朝 must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// Judges the wanted face and the installed families alike, so both sides of the ranking follow one
// rule. A name with both "sans" and "serif" counts as sans unless one of the other words matches.
bool IsSerifName(std::string_view face) {
    return Contains(face, "mincho") || Contains(face, "明朝") || Contains(face, "song") || Contains(face, "ming") ||
           (Contains(face, "serif") && !Contains(face, "sans"));
}

// Names of proportional Windows faces: "MS PGothic", "ＭＳ Ｐ明朝", "MS UI
// Gothic", Meiryo, Yu Gothic.
bool IsProportionalName(std::string_view face) {
    return Contains(face, "pgothic") || Contains(face, "pmincho") || Contains(face, "Ｐ") || Contains(face, " ui") ||
           Contains(face, "meiryo") || Contains(face, "メイリオ") || Contains(face, "yu ") || Contains(face, "游");
}

const char* LanguageOf(int charset) {
    switch (charset) {
    case 129: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    default: return "ja";
    }
}

// A font without language data counts as not covering. The same language for another territory is
// accepted. The set belongs to the pattern and must not be freed here.
bool CoversLanguage(FcPattern* font, const char* language) {
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return false;
    return FcLangSetHasLang(languages, Fc(language)) != FcLangDifferentLang;
}

bool IsFixedPitch(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
    return spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
}

bool IsOutline(FcPattern* font) {
    FcBool outline = FcFalse;
    return FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

// Family names compare as fontconfig compares them: blanks and ASCII case
// do not count.
std::string FamilyKey(std::string_view name) {
    std::string key;
    for (char c : name) {
        if (c == ' ') continue;
        key += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    return key;
}

bool HasFamily(FcPattern* font, const std::string& family) {
    const std::string wanted = FamilyKey(family);
    FcChar8* name = nullptr;
    // A font may carry its family name in several languages, so each one is tried until fontconfig
    // reports no more.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (FamilyKey(reinterpret_cast<const char*>(name)) == wanted) return true;
    return false;
}

bool IsSerifFamily(FcPattern* font) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (IsSerifName(reinterpret_cast<const char*>(name))) return true;
    return false;
}

// The family as it is named in Japanese when the font has such a name.
std::string FamilyName(FcPattern* font) {
    FcChar8* first = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &first) != FcResultMatch) return {};
    FcChar8* name = nullptr;
    FcChar8* language = nullptr;
    // FC_FAMILY and FC_FAMILYLANG run in parallel: entry i of the second is the language of name
    // i. Without a Japanese entry the first name is used.
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcPatternGetString(font, FC_FAMILYLANG, i, &language) == FcResultMatch &&
            FcStrCmpIgnoreCase(language, Fc("ja")) == 0)
            return reinterpret_cast<const char*>(name);
    }
    return reinterpret_cast<const char*>(first);
}

CInstalledFont Prepared(FcConfig* config, FcPattern* pattern, FcPattern* font) {
    CInstalledFont result;
    // Merges the request with the font and applies the configuration's font rules, from which
    // embolden and matrix values can come. If that fails, the font's own pattern serves instead.
    // The strings read below live in these patterns, so they are copied into the result before
    // prepared is freed.
    CPattern prepared(FcFontRenderPrepare(config, pattern, font));
    FcPattern* from = prepared ? prepared.get() : font;
    FcChar8* file = nullptr;
    if (FcPatternGetString(from, FC_FILE, 0, &file) == FcResultMatch) result.path = reinterpret_cast<char*>(file);
    FcPatternGetInteger(from, FC_INDEX, 0, &result.index);
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(from, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) result.synthetic.embolden = embolden;
    FcMatrix* matrix = nullptr;
    // The shear is kept as 16.16 fixed point: a matrix xy of 0.2 becomes 13107.
    if (FcPatternGetMatrix(from, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix)
        result.synthetic.shear = static_cast<long>(matrix->xy * 65536.0);
    result.family = FamilyName(font);
    return result;
}

std::vector<CInstalledFont> Resolve(const std::string& face, int charset, bool bold, bool italic) {
    FcConfig* config = Config();
    if (!config) return {};
    const char* language = LanguageOf(charset);
    CPattern pattern(FcPatternCreate());
    if (!pattern) return {};
    // Families are tried in the order they are added: the requested face first, then the generic
    // one as a fallback.
    if (!face.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, Fc(face.c_str()));
    FcPatternAddString(pattern.get(), FC_FAMILY, Fc(IsSerifName(face) ? "serif" : "sans-serif"));
    FcPatternAddString(pattern.get(), FC_LANG, Fc(language));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontSort, which expects a pattern already completed by
    // the configuration and the defaults.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // Untrimmed, so that fonts of the same coverage stay to choose from.
    CFontSet sorted(FcFontSort(config, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return {};

    // Fixed pitch is wanted unless the name says otherwise, so an empty or unknown name asks for a
    // fixed sans font.
    const bool wantFixed = !IsProportionalName(face);
    const bool wantSerif = IsSerifName(face);
    // Rank 0: the named family. Then fonts of the language: 1 of the wanted
    // kind (serif or not) and spacing, 2 of the kind, 3 of the spacing, 4
    // any; 5: any outline font. Fontconfig's order within a rank.
    std::vector<std::pair<int, FcPattern*>> ranked;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* font = sorted->fonts[i];
        if (!IsOutline(font)) continue;
        // When a fixed serif face is wanted, a proportional serif font of the language gets 1 + 0
        // + 1 = 2 and a fixed sans one 1 + 2 + 0 = 3. The pointers put in ranked are borrowed from
        // sorted, which must outlive them.
        int rank = 5;
        if (!face.empty() && HasFamily(font, face))
            rank = 0;
        else if (CoversLanguage(font, language))
            rank = 1 + (IsSerifFamily(font) == wantSerif ? 0 : 2) + (IsFixedPitch(font) == wantFixed ? 0 : 1);
        ranked.emplace_back(rank, font);
    }
    std::ranges::stable_sort(ranked, {}, &std::pair<int, FcPattern*>::first);
    // One font of each family: the first is the best style match, and the
    // others would only crowd out fallbacks that cover more.
    std::vector<CInstalledFont> fonts;
    for (const auto& [rank, font] : ranked) {
        CInstalledFont candidate = Prepared(config, pattern.get(), font);
        if (candidate.path.empty() ||
            std::ranges::any_of(fonts, [&](const CInstalledFont& f) { return f.family == candidate.family; }))
            continue;
        fonts.push_back(std::move(candidate));
        if (fonts.size() == kMaxCandidates) break;
    }
    return fonts;
}

bool IsTrueType(FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    return FcStrCmp(format, Fc("TrueType")) == 0 || FcStrCmp(format, Fc("CFF")) == 0;
}

}  // namespace

std::vector<CInstalledFont> ResolveInstalledFont(std::string_view face, int charset, bool bold, bool italic) {
    static std::map<std::tuple<std::string, std::string, bool, bool>, std::vector<CInstalledFont>> cache;
    std::string name(face);
    // The key holds the language, not the charset, so charsets that map to one language share an
    // entry. Empty answers are kept too, and fonts installed later are not seen for a request
    // already answered.
    auto key = std::make_tuple(name, std::string(LanguageOf(charset)), bold, italic);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    auto fonts = Resolve(name, charset, bold, italic);
    cache.emplace(std::move(key), fonts);
    return fonts;
}

bool EnumerateFonts(std::vector<std::string>& names, bool skipVertical, bool trueTypeOnly, bool fixedPitchOnly,
                    bool sjisOnly) {
    // Clearing first means that each failure return leaves an empty list.
    names.clear();
    FcConfig* config = Config();
    if (!config) return true;
    CPattern pattern(FcPatternCreate());
    // The listed patterns hold just the properties named here. The filters below treat a missing
    // property as a mismatch, so a new filter needs its property added. The cast ends the variadic
    // list with a real null pointer, which a plain 0 would not guarantee.
    std::unique_ptr<FcObjectSet, CObjectSetDeleter> objects(FcObjectSetBuild(
        FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_FONTFORMAT, FC_OUTLINE, FC_LANG, static_cast<char*>(nullptr)));
    if (!pattern || !objects) return true;
    CFontSet fonts(FcFontList(config, pattern.get(), objects.get()));
    if (!fonts) return true;
    // The set sorts the names by their bytes and drops repeats, as a family can have one font for
    // each style.
    std::set<std::string> families;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (!IsOutline(font)) continue;
        if (trueTypeOnly && !IsTrueType(font)) continue;
        if (fixedPitchOnly && !IsFixedPitch(font)) continue;
        if (sjisOnly && !CoversLanguage(font, "ja")) continue;
        std::string family = FamilyName(font);
        if (!family.empty() && family.front() != '@') families.insert(std::move(family));
    }
    names.assign(families.begin(), families.end());
    if (!skipVertical) {
        // The count is taken before the loop because names grows inside it; testing size() would
        // never end.
        const size_t count = names.size();
        for (size_t i = 0; i < count; ++i) names.push_back("@" + names[i]);
    }
    return false;
}

}  // namespace velmora
