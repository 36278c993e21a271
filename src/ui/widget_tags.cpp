/*
 * Connects four script tags with the widgets they open and carries the answers into script
 * variables. The input and dialog tags make the executor wait; Update then polls one open widget
 * per frame, the dialog before the field and the field before the message layer's input. An answer
 * stores its variable and resumes the script. The platform's text input is switched by
 * UpdateTextInput, which has to run whenever a widget opens or goes.
 */
#include "ui/widget_tags.h"

#include <algorithm>
#include <cmath>

#include "base/encoding.h"
#include "base/log.h"
#include "platform/key_state.h"
#include "stage/stage.h"
#include "ui/ui_slider.h"

namespace velmora {

namespace {
// Enter this soon after the field opened is the key that started it.
constexpr uint32_t kFieldEnterDelay = 1000;
constexpr const char* kFieldOverlay = "field";
constexpr const char* kDialogOverlay = "~dialog";
}  // namespace

CWidgetTags::CWidgetTags(CStage& stage, IStageHost& stageHost, IWidgetHost& host)
    : m_stage(stage), m_stageHost(stageHost), m_host(host) {}

// The engine may let the stage go first: only the platform's text input
// is handed back here.
CWidgetTags::~CWidgetTags() {
    if (platform::IsTextInputActive()) platform::SetTextInputActive(false);
}

SWidgetServices CWidgetTags::Services() const {
    SWidgetServices services;
    services.layers = m_stage.GetLayerFactory();
    services.surfaces = m_stage.GetSurfaceFactory();
    // The function holds the stage and not this object, so it depends on the stage's lifetime
    // alone.
    CStage* stage = &m_stage;
    services.makeText = [stage] { return stage->CreateTextLayer(); };
    // Read at each call, so a widget keeps the encoding that held when it was made.
    services.encoding = m_host.Encoding();
    return services;
}

void CWidgetTags::Register(const TagRegistrar& registrar) {
    // The handlers hold this object and must not be called after it is gone.
    registrar("slider", [this](CScriptBlock& block, bool replay) { Slider(block, replay); });
    registrar("uidel", [this](CScriptBlock& block, bool replay) { Uidel(block, replay); });
    registrar("ime", [this](CScriptBlock& block, bool replay) { Ime(block, replay); });
    registrar("dialog", [this](CScriptBlock& block, bool replay) { Dialog(block, replay); });
}

void CWidgetTags::Slider(CScriptBlock& block, bool replay) {
    // Failure leaves the widget map alone, so an earlier slider of the same id stays in place.
    auto fail = [&] {
        Log(1, "%s[%s] パラメータが不足しているか、間違っています。", m_stageHost.Where(block).c_str(),
            m_stageHost.ToUtf8(block.name).c_str());
    };
    ILayerFactory* layers = m_stage.GetLayerFactory();
    ISurfaceFactory* surfaces = m_stage.GetSurfaceFactory();
    if (!layers || !surfaces) return fail();
    auto slider = std::make_shared<CUISlider>(*layers, *surfaces, m_stage.GetGraphicLoaders());
    // An owned copy: the slide handler uses the name long after the tag has run.
    const std::string variable(block.Get("var_name"));
    CUISlider::ParameterMap map;
    map["x"] = block.GetInt("x", 0);
    map["y"] = block.GetInt("y", 0);
    // Entered only when the tag has them, because Setup chooses the direction by which key is
    // present.
    if (block.Has("width")) map["width"] = block.GetInt("width", 0);
    if (block.Has("height")) map["height"] = block.GetInt("height", 0);
    map["background_path"] = std::string(block.Get("background_path"));
    map["controller_path"] = std::string(block.Get("controller_path"));
    map["var_min"] = block.GetInt("var_min", 0);
    map["var_max"] = block.GetInt("var_max", 0);
    // The thumb starts from the variable, so a replayed tag shows the value the variable holds by
    // then.
    map["var_now"] = int(m_host.Variables().GetInt(variable));
    // The host outlives the stage's widgets.
    IWidgetHost* host = &m_host;
    map["onslide"] =
        CUISlider::SlideHandler([host, variable](int value) { host->Variables().SetInt(variable, value); });
    if (slider->Setup(map)) return fail();
    const std::string id(block.Get("id"));
    m_stage.GetWidgets()[id] = std::move(slider);
    if (!replay && block.Has("id")) {
        // One slider block per id, beside whatever layer records share it.
        m_stageHost.RemoveRecords(id, block.name);
        // Appended after the removal, which would otherwise take the new record as well.
        m_stageHost.AppendRecord(id, block);
    }
}

void CWidgetTags::Uidel(CScriptBlock& block, bool replay) {
    const std::string id(block.Get("id"));
    CStage::WidgetMap& widgets = m_stage.GetWidgets();
    auto it = widgets.find(id);
    // An unknown id changes nothing, its records included.
    if (it == widgets.end()) return;
    widgets.erase(it);
    if (!replay) m_stageHost.RemoveRecords(id, "slider");
}

void CWidgetTags::Ime(CScriptBlock& block, bool) {
    const std::string variable(block.Get("varname"));
    IWidgetHost* host = &m_host;
    // Any type other than "field" types into the current message layer.
    if (block.Get("type") == "field") {
        m_field = std::make_shared<CTextField>(Services(), 0);
        m_fieldVariable = variable;
        m_fieldOpenedAt = m_host.Now();
        // The wait begins before Open, so the failure path below can end it with Resume.
        m_host.WaitForInput();
        if (m_field->Open(block.GetInt("left", 0), block.GetInt("top", 0), block.GetInt("width", 0),
                          block.GetInt("height", 0), block.Get("default"))) {
            // A field that cannot be shown must not leave the script waiting.
            Log(1, "%s[%s] the text field cannot be shown", m_stageHost.Where(block).c_str(),
                m_stageHost.ToUtf8(block.name).c_str());
            m_field.reset();
            m_host.Resume();
            return;
        }
        m_stage.SetOverlay(kFieldOverlay, m_field);
    } else {
        m_ime = std::make_unique<CIme>(m_host.Encoding());
        m_ime->Open(m_stage.GetCurrentMessageLayer(), block.Get("default"));
        m_ime->SetChangeHandler(
            [host, variable](const std::string& text) { host->Variables().SetString(variable, text); });
        // The handler belongs to m_ime, so it must not destroy m_ime while it runs; FinishInput
        // puts that off.
        m_ime->SetEnterHandler([this] { FinishInput(); });
        m_host.WaitForInput();
    }
    // Drops what was typed before the widget opened, so that it does not land in the new text.
    platform::ClearTextEvents();
    UpdateTextInput();
}

void CWidgetTags::FinishInput() {
    // Only the clean-up waits for the next Update; the script is resumed at once.
    m_deferred.push_back([this] {
        m_ime.reset();
        m_field.reset();
        m_stage.SetOverlay(kFieldOverlay, nullptr);
        UpdateTextInput();
    });
    m_host.Resume();
}

void CWidgetTags::Dialog(CScriptBlock& block, bool) {
    // The names and the size are kept in members because the answer comes in a later frame. An
    // empty name means that nothing is stored for it.
    m_resultVariable = block.Get("varname");
    const bool textField = block.Has("textfield");
    m_textVariable = textField ? block.Get("textfield") : std::string();
    m_textSize = textField ? block.GetInt("textfieldsize", 0) : 0;
    CDialog::SOptions options;
    options.gameWidth = m_stage.GetGameWidth();
    options.gameHeight = m_stage.GetGameHeight();
    options.title = block.Get("title");
    options.message = block.Get("message");
    // Cancel is offered only when the script names a variable to receive the result.
    options.withCancel = block.Has("varname");
    options.textField = textField;
    // A negative size becomes 0, which OnDialogResult also takes as no limit.
    options.maxChars = size_t(std::max(m_textSize, 0));
    options.now = m_host.Now();
    m_host.WaitForDialog();
    // Made anew for the game's current encoding.
    if (m_dialog) m_dialog->Close();
    m_dialog = std::make_shared<CDialog>(Services());
    if (m_dialog->Open(options, [this](int result, const std::string& text) { OnDialogResult(result, text); })) {
        // Answered with Cancel rather than waiting for ever.
        Log(1, "%s[%s] the dialog cannot be shown", m_stageHost.Where(block).c_str(),
            m_stageHost.ToUtf8(block.name).c_str());
        // Takes the same path as a real answer, so the overlay goes, the variables are set and the
        // script resumes.
        OnDialogResult(0, std::string());
        return;
    }
    m_stage.SetOverlay(kDialogOverlay, m_dialog);
}

void CWidgetTags::OnDialogResult(int result, const std::string& text) {
    m_stage.SetOverlay(kDialogOverlay, nullptr);
    if (!m_resultVariable.empty()) m_host.Variables().SetInt(m_resultVariable, result);
    if (!m_textVariable.empty()) {
        std::string_view kept = text;
        if (m_textSize > 0) {
            // Whole characters of the script's encoding.
            size_t bytes = 0;
            // Counts characters but adds up bytes: a size of 3 on five two-byte characters keeps 6
            // bytes. A shorter text ends the loop early and is kept whole.
            for (int i = 0; i < m_textSize && bytes < text.size(); ++i)
                bytes += CharLength(std::string_view(text).substr(bytes), m_host.Encoding());
            kept = kept.substr(0, bytes);
        }
        m_host.Variables().SetString(m_textVariable, kept);
    }
    UpdateTextInput();
    m_host.Resume();
}

void CWidgetTags::UpdateTextInput() {
    const bool wanted = m_field || m_ime || (m_dialog && m_dialog->IsOpen());
    // Compared with the platform's own state, so calling this without a change does nothing.
    if (wanted != platform::IsTextInputActive()) platform::SetTextInputActive(wanted);
}

void CWidgetTags::Update() {
    std::vector<std::function<void()>> deferred;
    // Swapped out first: work that queues more work fills the next frame's list and does not
    // disturb this loop.
    deferred.swap(m_deferred);
    for (auto& work : deferred) work();
    // Runs even with no widget open. A key already held when one opens thus has a count above 1
    // and is not taken as a fresh press.
    m_keys.Update();
    // Also taken every frame, so typing without an open widget does not pile up for a later one.
    const std::vector<platform::STextEvent> events = platform::TakeTextEvents();
    if (m_dialog && m_dialog->IsOpen()) {
        int x = 0, y = 0;
        platform::GetCursorClientPosition(x, y);
        CMatrix2D inverse = m_stage.GetScreenMatrix();
        inverse.Invert();
        float sx = 0, sy = 0;
        inverse.TransformPoint(float(x) + 0.5f, float(y) + 0.5f, sx, sy);
        // Rounded down, so -0.3 becomes -1 and stays outside, where a plain cast would give 0.
        m_dialog->Poll(m_keys, events, int(std::floor(sx)), int(std::floor(sy)), m_host.Now());
        // The dialog is modal: a field beneath it gets neither keys nor text.
        return;
    }
    if (m_field) {
        const CTextField::SPollResult typed = m_field->Poll(m_keys, events);
        // Enter stores the text too, so a default left untouched still reaches the variable.
        if (typed.changed || typed.enter) m_host.Variables().SetString(m_fieldVariable, m_field->GetText());
        // Unsigned subtraction stays right when the clock wraps: opened at 4294967000 and now at
        // 200 makes 496 ms, too early to finish.
        if (typed.enter && m_host.Now() - m_fieldOpenedAt > kFieldEnterDelay) FinishInput();
        return;
    }
    if (m_ime && !m_ime->IsDone()) m_ime->Poll(m_keys, events);
}

void CWidgetTags::Reset() {
    // Cleared first, or clean-up left from the old game would close a field the new one opens.
    m_deferred.clear();
    m_ime.reset();
    m_field.reset();
    if (m_dialog) m_dialog->Close();
    m_stage.SetOverlay(kFieldOverlay, nullptr);
    m_stage.SetOverlay(kDialogOverlay, nullptr);
    UpdateTextInput();
}

}  // namespace velmora
