// The widget tags: `slider` and `uidel` keep sliders in the stage's widget
// map; `ime` opens the text field or types into the current message layer
// (status 4); `dialog` opens the modal dialog (status 9). Update polls the
// open one once per frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/tag_handler.h"
#include "stage/stage_host.h"
#include "ui/dialog.h"
#include "ui/ime.h"
#include "ui/key_edges.h"
#include "ui/text_field.h"
#include "ui/widget_host.h"

namespace velmora {

class CStage;

class CWidgetTags {
public:
    // The objects given must outlive this one.
    CWidgetTags(CStage& stage, IStageHost& stageHost, IWidgetHost& host);
    ~CWidgetTags();
    CWidgetTags(const CWidgetTags&) = delete;
    CWidgetTags& operator=(const CWidgetTags&) = delete;

    void Register(const TagRegistrar& registrar);
    void Slider(CScriptBlock& block, bool replay);
    void Uidel(CScriptBlock& block, bool replay);
    void Ime(CScriptBlock& block, bool replay);
    void Dialog(CScriptBlock& block, bool replay);

    // Once per frame, before the executor: releases what finished in the
    // last frame, then hands keys and typing to the open widget.
    void Update();
    // The game starts again: everything open closes without an answer.
    void Reset();

    CTextField* GetTextField() const { return m_field.get(); }
    CIme* GetIme() const { return m_ime.get(); }
    // Null until the first dialog.
    CDialog* GetDialog() const { return m_dialog.get(); }

private:
    SWidgetServices Services() const;
    // Enter in the field or the IME: both go at the start of the next frame,
    // and the script goes on.
    void FinishInput();
    void OnDialogResult(int result, const std::string& text);
    void UpdateTextInput();

    CStage& m_stage;
    IStageHost& m_stageHost;
    IWidgetHost& m_host;
    CKeyEdges m_keys;
    std::shared_ptr<CTextField> m_field;
    std::string m_fieldVariable;
    uint32_t m_fieldOpenedAt = 0;
    std::unique_ptr<CIme> m_ime;
    std::shared_ptr<CDialog> m_dialog;
    std::string m_resultVariable;
    std::string m_textVariable;
    int m_textSize = 0;
    std::vector<std::function<void()>> m_deferred;
};

}  // namespace velmora
