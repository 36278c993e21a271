// Click-wait glyph settings of one message layer (the `glyph` tag).
#pragma once

#include <string>

#include "file/archive.h"

namespace velmora {

class CGlyphInfo : public ISerializable {
public:
    bool homing = false;
    bool lineConfigured = false;
    bool pageConfigured = false;
    std::string lineLayer;
    std::string pageLayer;
    int lineX = 0, lineY = 0;
    int pageX = 0, pageY = 0;

    // Ids 1 ... 9 in the order of the fields above.
    void Save(CArchive& archive) const override;
    void Load(CArchive& archive) override;

private:
    template <class Self, class Fields>
    static void VisitFields(Self& self, Fields& field);
};

}  // namespace velmora
