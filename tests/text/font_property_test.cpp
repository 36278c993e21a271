// Script parameters and saved fields of a message layer's font settings.
#include "text/font_property.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace velmora {
namespace {

// Feeds script parameters to CFontProperty as pairs of strings and checks three results: the
// numeric fields they become, the text form built from them, and the fields read back from an
// archive. Apply changes an existing object, so later calls build on earlier ones, and a word it
// does not know leaves its field as it was. Saving goes through one CArchive and loading through a
// second one opened on the finished bytes.
TEST(FontPropertyTest, ParametersTakeTheirWordsAndLeaveUnknownWordsAlone) {
    CFontProperty p(2);
    p.Apply({{"xscale", "150"},
             {"entireyscale", "5"},
             {"color", "0xff8000"},
             {"style", "bold,shadow,glow"},
             {"align", "center"},
             {"layermode", "add"},
             {"hung", "0"},
             {"size", "30"}});
    EXPECT_EQ(p.xScale, 0x18000);
    // Percentages become 16.16 fixed point, rounded down: 150 gives 1.5 * 65536 = 0x18000, 5 gives
    // 327680 / 100 = 3276.
    EXPECT_EQ(p.entireYScale, 5 * 65536 / 100);
    EXPECT_EQ(p.color, 0xFF8000u);
    EXPECT_EQ(p.style, 0x08 | 0x02);
    EXPECT_EQ(p.align, 1);
    EXPECT_EQ(p.layerMode, 1);
    EXPECT_FALSE(p.hung);
    EXPECT_EQ(p.size, 30);
    p.Apply({{"align", "middle"}, {"layermode", "overlay"}, {"style", "outline_shadow"}});
    EXPECT_EQ(p.align, 1);
    EXPECT_EQ(p.layerMode, 1);
    EXPECT_EQ(p.style, 0x08 | 0x02 | 0x04);
}

TEST(FontPropertyTest, TextFormListsEverySettingInOrder) {
    CFontProperty p(2);
    p.Apply({{"style", "single,underline"}, {"face", "IPAGothic"}, {"color", "ff"}});
    const std::string text = p.ToText();
    EXPECT_EQ(text.rfind("font,left,0,top,0,width,640,height,480,entirealpha,255,", 0), 0u) << text;
    EXPECT_NE(text.find(",entirexscale,100,entireyscale,100,xscale,100,yscale,100,"), std::string::npos) << text;
    EXPECT_NE(text.find(",color,0xFF,shadowcolor,0x0,outlinecolor,0x0,face,IPAGothic,"), std::string::npos) << text;
    EXPECT_NE(text.find(",anchorcenter,1,visible,1,vertical,0,hung,1,layermode,normal,align,left,"), std::string::npos)
        << text;
    EXPECT_TRUE(text.ends_with(",style,single\\,underline")) << text;
}

TEST(FontPropertyTest, SavedFieldsComeBackAndHugeValuesAreBounded) {
    CFontProperty p(0);
    p.Apply({{"left", "12"}, {"rubysize", "10"}, {"vertical", "1"}, {"spacetop", "2147483647"}});
    EXPECT_EQ(p.spaceTop, 1 << 20);
    CArchive out;
    p.Save(out);
    const std::vector<uint8_t> bytes = out.Finish();
    CArchive in(bytes);
    // Constructed with another argument than p, so the equality below does not rest on two objects
    // built alike.
    CFontProperty back(2);
    back.Load(in);
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(back.ToText(), p.ToText());
    EXPECT_EQ(back.face, p.face);
}

}  // namespace
}  // namespace velmora
