/*
 * Saves and loads the glyph settings through one shared field list, so both directions use the
 * same ids. A changed id would no longer match archives written before.
 */
#include "engine/glyph_info.h"

namespace velmora {

// Self is const when saving and mutable when loading.
template <class Self, class Fields>
void CGlyphInfo::VisitFields(Self& self, Fields& field) {
    field(1, self.homing);
    field(2, self.lineConfigured);
    field(3, self.pageConfigured);
    field(4, self.lineLayer);
    field(5, self.pageLayer);
    field(6, self.lineX);
    field(7, self.lineY);
    field(8, self.pageX);
    field(9, self.pageY);
}

void CGlyphInfo::Save(CArchive& archive) const {
    CFieldSaver saver(archive);
    VisitFields(*this, saver);
}

void CGlyphInfo::Load(CArchive& archive) {
    CFieldLoader loader(archive);
    VisitFields(*this, loader);
}

}  // namespace velmora
