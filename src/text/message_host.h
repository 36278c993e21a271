// The engine as the message-layer tags see it: messages, variables, the
// message layers of the stage, the text effect lists, the executor's next
// blocks and the saved-game records of the text.
#pragma once

#include <deque>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"
#include "script/velmora_variables.h"
#include "text/font_property.h"
#include "text/text_layer.h"
#include "text/tween_info.h"

namespace velmora {

class IMessageHost {
public:
    virtual ~IMessageHost() = default;

    // "script(line): " for messages about a block.
    virtual std::string Where(const CScriptBlock& block) const = 0;
    // Script text as UTF-8 for the log.
    virtual std::string ToUtf8(std::string_view text) const = 0;
    virtual bool IsFastForward() const = 0;
    virtual CVelmoraVariables& Variables() = 0;

    // The current message layer (null before the stage made one).
    virtual CTextLayer* CurrentLayer() = 0;
    virtual std::string CurrentLayerName() const = 0;
    // Makes the layer when there is none and makes it current; attach > 0
    // puts it into the layer tree, < 0 takes it out.
    virtual void SelectLayer(const std::string& name, int attach) = 0;
    // A text effect list of the current layer (empty for NONE).
    virtual const std::list<CTweenInfo>& SceneTweens(ESceneList list) = 0;
    // The click-wait glyph goes away when the message layer changes.
    virtual void RemoveGlyph() = 0;
    // These blocks run next, in this order, before the next script block.
    virtual void RunNext(std::vector<CScriptBlock> blocks) = 0;
    // The script being executed (a link without "file" jumps inside it).
    virtual std::string CurrentScript() const = 0;
    // A clicked link's jump (file, label, call), run as a layer click.
    virtual void RunLinkAction(const CScriptBlock& action) = 0;

    // Saved-game records of the current layer's page: a block that made
    // text, the page's end (its blocks are dropped and the font stack it
    // ends with is kept), and the block that made a message layer or changed
    // its place (put into or taken out of the layer tree; during a page it
    // waits for the page's end).
    virtual void RecordText(const CScriptBlock& block) = 0;
    virtual void EndPageRecords(const std::deque<CFontProperty>& fonts) = 0;
    // The page `rp` ends goes to the backlog (when it is written); fonts is
    // the layer's font stack at the page's end.
    virtual void EndPageBacklog(const CScriptBlock& rp, const std::deque<CFontProperty>& fonts) = 0;
    virtual void RecordMessageLayer(const std::string& name, const CScriptBlock& block) = 0;
};

}  // namespace velmora
