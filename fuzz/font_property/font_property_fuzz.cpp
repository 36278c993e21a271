// Hostile message-layer font settings from a saved game: read as the nested
// archive of a font property, then used to lay out and clear a page.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "file/archive.h"
#include "text/text_layer.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CArchive archive(std::span<const uint8_t>(data, size));
    CFontProperty property(2);
    property.Load(archive);
    (void)property.ToText();
    CTextLayer layer(nullptr, nullptr, nullptr);
    layer.SetEncoding(2);
    layer.SetFontProperty(property);
    (void)layer.AddText("「あいう、えお」abc\nword");
    (void)layer.AddChar("漢字", "かんじ");
    layer.NewLine();
    layer.Layout();
    layer.ClearPage();
    return 0;
}
