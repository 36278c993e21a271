// The message layer used until the text subsystem installs its own: holds
// the display properties and the encoding, collects the printed text and
// draws nothing.
#pragma once

#include "layer/display_object.h"
#include "stage/stage_services.h"
#include "text/simple_message_layer.h"

namespace velmora {

class CPlainMessageLayer : public CDisplayObject, public CSimpleMessageLayer, public IStageMessageLayer {
public:
    std::shared_ptr<IDisplayObject> Clone(bool copyValues) const override;
    void SetEncoding(int encoding) override { m_encoding = encoding; }
    int GetEncoding() const { return m_encoding; }

private:
    int m_encoding = 0;
};

}  // namespace velmora
