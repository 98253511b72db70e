/*
 * Puts one FFT engine into an editing state and lets the user change its parameters while it
 * works, through a dialog with two faces: a filter with a curve, volume and OFF switch, or a
 * dehisser with strength, mix and two check boxes. The constructor prepares the engine and its
 * display settings first, because the controls built after that take their start values from the
 * engine's parameter store. User input goes from a control to the store, and some values also to
 * spectrumSettings; SyncEditorControls carries values back from the store to the controls. Every
 * way out of the modal run clears the editor-open flags.
 */
#include "Dsp/ui/CDSP9.h"

#include "Dsp/display/CurveEditor.h"
#include "Dsp/display/EditorDisplay.h"
#include "Dsp/display/SpectrumPaint.h"
#include "Dsp/presets/FilterPresetFiles.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/ui/EditorProjekt.h"
#include "Dsp/ui/FilterSpectrumView.h"
#include "AudioEffects/AudioEffect.h"
#include "controls/ColorButton.h"
#include "controls/QV_Fader.h"
#include "controls/SkinFiles.h"
#include "controls/SkinPicture.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace vistrel {

namespace {

    // Object names are the decimal control ids, so a control can be looked up by number.
    QString Dsp9Id(int id) { return QString::number(id); }

    // All three channels are equal, so the blue-green-red byte order of COLORREF makes no
    // difference here.
    constexpr win::COLORREF kButtonFace = 0xC0C0C0;

    CColorButton* ColourButton(QWidget* parent, int id, const char* text)
    {
        auto* b = new CColorButton(parent);
        b->setObjectName(Dsp9Id(id));
        b->setText(QString::fromUtf8(text));
        b->SetColors(kButtonFace, 0x000000, 2);
        b->setMinimumSize(75, 25);
        return b;
    }

    /// A vertical fader from the skin's fader pictures.
    struct FaderSkin {
        std::unique_ptr<SkinPicture> tracks;
        std::unique_ptr<SkinPicture> thumbs;
        win::RECT track {};
    };

    // Loads the pictures on first use and shares them between all faders made here. The faders get
    // raw pointers into this object, which is static so that it outlives every dialog. While the
    // track picture is missing, each call tries the load again.
    FaderSkin& Skin()
    {
        static FaderSkin skin;
        if (!skin.tracks) {
            LoadSkinBitmap("Faders", skin.tracks, false);
            LoadSkinBitmap("FaderThumbs", skin.thumbs, false);
            ReadSkinRect("FADERS", "TRACK_V", skin.track);
        }
        return skin;
    }

    // The parent owns the fader; `owner` receives its messages, which is how a movement reaches
    // CDSP9::WindowProc.
    QV_Fader* VerticalFader(QWidget* parent, ui::MessageTarget* owner, int id, int maximum, int centre, int position)
    {
        auto* f = new QV_Fader(parent);
        f->setObjectName(Dsp9Id(id));
        f->setFixedSize(24, 150);
        FaderSkin& s = Skin();
        // Without a track picture the fader is told to use system colours instead of the skin.
        uint32_t const flags = s.tracks ? 0u : uint32_t(kFaderSystemColors);
        f->Create(id, maximum, centre, position, owner, s.tracks.get(), s.thumbs.get(), flags, s.track.left,
            s.track.top, s.track.right, s.track.bottom, 16, 12);
        return f;
    }

} // namespace

// Any template id other than the dehisser's gives the filter face. The order matters: engine state
// and buffers, then controls, then display mapping (it needs the view's graph area), then the
// curve or threshold, and last the sync of the controls.
CDSP9::CDSP9(int templateId, CFFTRestorationEngine& engine, QWidget* parent)
    : CMyBeautyDialog(templateId, parent)
    , m_engine(engine)
    , m_filter(templateId != kDehisserDialogTemplate)
{
    setWindowTitle(m_filter ? QStringLiteral("Realtime-FFT-Filter") : QStringLiteral("Dehisser"));
    ApplySkinnedDialogLook(*this);

    // Initialisation: the editor is open, the display starts from the
    // face's settings.
    EngineControlState& control = *engine.controlState;
    // Just one of the two flags is raised here, while closing clears both, so the closing code
    // need not know the face.
    if (m_filter)
        control.filterEditorOpen = 1;
    else
        control.dehisserEditorOpen = 1;
    engine.streamState->editorOpen = 1;
    CFFTParameterStore& store = *engine.paramStore;
    store.SetLevelRange("SpektrMax", 0.0f);
    KeepProcessing = 1;
    LoadEditorDisplaySettings(engine);
    // A realtime stream gets its own initial settings; otherwise the FFT size is set to 2048.
    if (engine.streamState->realtime)
        InitRealtimeEditorSettings(engine);
    else
        SetEngineFftSize(engine, 2048);
    engine.spectrumSettings->editorKind = m_filter ? 1 : 2;
    // May be null: Test then does nothing, and the display falls back to a fixed rate.
    m_project = EditorProjekt();
    control.started = 1;
    StartEngineBuffers(engine);
    ClearDrawnPoints(engine);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* left = new QVBoxLayout;
    m_view = new FilterSpectrumView(engine, this);
    m_view->setObjectName(Dsp9Id(kFilterDisplayArea));
    m_view->setFixedSize(520, 270);
    left->addWidget(m_view);
    auto* presetRow = new QHBoxLayout;
    auto* presetLabel = new QLabel(QStringLiteral("&Presets"), this);
    m_presets = new QComboBox(this);
    m_presets->setObjectName(Dsp9Id(kFilterPresetList));
    m_presets->setMinimumWidth(240);
    presetLabel->setBuddy(m_presets);
    presetRow->addWidget(presetLabel);
    presetRow->addWidget(m_presets);
    presetRow->addStretch(1);
    left->addLayout(presetRow);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    layout->addLayout(right);
    // Only the controls of the chosen face are created, so later code has to check m_filter before
    // it uses a fader, edit or check box.
    right->addWidget(m_filter ? BuildFilterLayout() : BuildDehisserLayout());
    right->addStretch(1);
    auto* reset = ColourButton(this, kFilterResetButton, "RESET");
    auto* test = ColourButton(this, kFilterTestButton, "Test");
    auto* help = ColourButton(this, kFilterHelpButton, "Help");
    // The ids 1 and 2 are the standard Windows ids for OK and Cancel.
    auto* ok = ColourButton(this, 1, "OK");
    auto* cancel = ColourButton(this, 2, "Cancel");
    for (QWidget* b : { static_cast<QWidget*>(reset), static_cast<QWidget*>(test), static_cast<QWidget*>(help),
             static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel) })
        right->addWidget(b);
    reset->setVisible(m_filter);
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(test, &QPushButton::clicked, this, [this] {
        if (m_project)
            Audio().TogglePlayback(m_project, 0);
    });
    connect(help, &QPushButton::clicked, this, [this] { Shell().SendViewCommand(m_project, kFilterHelpButton); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The activated signal comes only from a choice by the user. Setting the index to -1 in code
    // therefore doesn't load a preset.
    connect(m_presets, qOverload<int>(&QComboBox::activated), this, [this](int) {
        LoadSelectedPreset();
        m_view->Repaint();
        SyncEditorControls();
    });

    // The display in the view's coordinates, at the project's rate.
    QRect const area = m_view->GraphArea();
    // Without a project the display maps bins at the common 44.1 kHz.
    SetUpEditorDisplay(engine, area, m_project && m_project->rate > 0 ? m_project->rate : 44100);
    RefreshPresetList();
    // Drawing needs all three: the filter face, a realtime stream and filled spectrum buffers. The
    // test runs at the time of the call, since readiness can change while the dialog is open.
    m_view->mayDraw = [this] {
        return m_filter && m_engine.streamState->realtime && DisplayReady();
    };
    // A curve changed by hand no longer matches the preset shown, so the choice is cleared.
    m_view->curveChanged = [this] { ClearPresetChoice(); };

    // A face whose curve holds only zeros starts from RESET and its default.
    if (m_filter) {
        float* curve = store.GetFilterBuffer(kFilterCurveBufferId, 0);
        int const entries = store.GetFilterBufferEntries(kFilterCurveBufferId);
        // A missing buffer counts as not zero and skips the reset. The scan stops at the first
        // entry that isn't 0, so a single non-zero value keeps the stored curve.
        bool zero = curve != nullptr;
        for (int i = 0; curve && i < entries && zero; ++i)
            zero = curve[i] == 0.0f;
        if (zero) {
            OnReset();
            if (engine.filterFace)
                engine.filterFace->RestoreParameterBufferDefault(kFilterCurveBufferId);
        }
        // Comes after the zero test so that the volume is applied to the curve that stays, whether
        // stored or default.
        ApplyFilterVolume(engine);
    } else {
        PrepareThresholdDisplay(engine);
    }
    SyncEditorControls();
}

// Leaves the engine flags alone; accept, reject and RunRealtimeFilterDialog clear them.
CDSP9::~CDSP9() = default;

// The fader runs from 0 to 40 with 20 as its centre, standing for levels -20 to 20. A stored level
// of -6.4 rounds to -6 and gives position 14; a level of 30 would give 50 and is held at 40.
QWidget* CDSP9::BuildFilterLayout()
{
    auto* frame = new QGroupBox(this);
    frame->setObjectName(Dsp9Id(kFilterVolumeFrame));
    auto* box = new QVBoxLayout(frame);
    auto* text = new QLabel(QStringLiteral("Volume"), frame);
    text->setObjectName(Dsp9Id(kFilterVolumeText));
    text->setAlignment(Qt::AlignHCenter);
    box->addWidget(text);
    int const position = int(std::lround(m_engine.paramStore->GetValue(kFilterLevelId))) + 20;
    m_volume = VerticalFader(frame, this, kFilterVolumeFader, 40, 20, std::clamp(position, 0, 40));
    box->addWidget(m_volume, 0, Qt::AlignHCenter);
    m_off = new QPushButton(QStringLiteral("OFF"), frame);
    m_off->setObjectName(Dsp9Id(kFilterOffButton));
    m_off->setCheckable(true);
    m_off->setFixedSize(75, 23);
    box->addWidget(m_off, 0, Qt::AlignHCenter);
    // The toggled signal also fires when code changes the state, which is why SyncEditorControls
    // blocks signals around its setChecked call.
    connect(m_off, &QPushButton::toggled, this,
        [this](bool on) { m_engine.paramStore->SetValue(kFilterBypassId, on ? 1.0f : 0.0f, false); });
    return frame;
}

// Strength runs from 0 to 100 and mix from 0 to 30, both stored without an offset, unlike the
// filter volume.
QWidget* CDSP9::BuildDehisserLayout()
{
    CFFTParameterStore& store = *m_engine.paramStore;
    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Strength"), frame), 0, 0, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Mix"), frame), 0, 1, Qt::AlignHCenter);
    m_strength = VerticalFader(frame, this, kDehisserStrengthFader, 100, 50, int(store.GetValue(kDehisserStrengthId)));
    m_mix = VerticalFader(frame, this, kDehisserMixFader, 30, 15, int(store.GetValue(kDehisserMixId)));
    grid->addWidget(m_strength, 1, 0, Qt::AlignHCenter);
    grid->addWidget(m_mix, 1, 1, Qt::AlignHCenter);
    m_strengthEdit = new QLineEdit(frame);
    m_strengthEdit->setObjectName(Dsp9Id(kDehisserStrengthEdit));
    m_mixEdit = new QLineEdit(frame);
    m_mixEdit->setObjectName(Dsp9Id(kDehisserMixEdit));
    for (QLineEdit* e : { m_strengthEdit, m_mixEdit })
        e->setFixedWidth(48);
    grid->addWidget(m_strengthEdit, 2, 0);
    grid->addWidget(m_mixEdit, 2, 1);
    m_bypass = new QCheckBox(QStringLiteral("Bypass"), frame);
    m_bypass->setObjectName(Dsp9Id(kDehisserBypassCheck));
    m_inversion = new QCheckBox(QStringLiteral("Removed hiss only"), frame);
    m_inversion->setObjectName(Dsp9Id(kDehisserInversionCheck));
    grid->addWidget(m_bypass, 3, 0, 1, 2);
    grid->addWidget(m_inversion, 4, 0, 1, 2);
    // The clicked signal comes from the user alone, so SyncEditorControls can set both check boxes
    // without writing to the store.
    connect(m_bypass, &QCheckBox::clicked, this,
        [this](bool on) { m_engine.paramStore->SetValue(kDehisserBypassId, on ? 1.0f : 0.0f, false); });
    connect(m_inversion, &QCheckBox::clicked, this,
        [this](bool on) { m_engine.paramStore->SetValue(kDehisserInversionId, on ? 1.0f : 0.0f, false); });
    // Runs only for typed text, not for setText, so a sync doesn't come back here. Text that isn't
    // a whole number, such as an empty field, changes nothing. The store takes the number as typed
    // and only the fader is limited: 150 is stored as 150 and shown at 100.
    connect(m_strengthEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        int const v = text.toInt(&ok);
        if (!ok)
            return;
        m_engine.paramStore->SetValue(kDehisserStrengthId, float(v), false);
        m_engine.spectrumSettings->dehisserStrength = float(v);
        m_strength->SetPos(std::clamp(v, 0, 100), false, true);
        if (DisplayReady())
            PrepareThresholdDisplay(m_engine);
    });
    // Accepts fractions with a decimal point: "7.5" stores 7.5 and puts the fader at 7. The field
    // itself isn't rewritten, so typing goes on undisturbed.
    connect(m_mixEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        double const v = text.toDouble(&ok);
        if (!ok)
            return;
        m_engine.paramStore->SetValue(kDehisserMixId, float(v), false);
        m_mix->SetPos(std::clamp(int(v), 0, 30), false, true);
    });
    return frame;
}

bool CDSP9::DisplayReady() const { return m_engine.spectrumBuffers->ready != 0; }

// Index -1 means that no preset is chosen.
void CDSP9::ClearPresetChoice()
{
    if (m_presets)
        m_presets->setCurrentIndex(-1);
}

void CDSP9::RefreshPresetList()
{
    m_presets->clear();
    for (const std::string& name : ListPresetNames(m_filter))
        m_presets->addItem(QString::fromStdString(name));
    // Adding the first item to an empty combo box selects it, so the choice has to be cleared
    // after filling.
    m_presets->setCurrentIndex(-1);
}

void CDSP9::LoadSelectedPreset()
{
    if (m_presets->currentIndex() < 0)
        return;
    // The preset is loaded on both faces; the volume is applied only after a successful load on
    // the filter face.
    if (LoadFilterPreset(m_engine, m_presets->currentText().toStdString()) && m_filter)
        ApplyFilterVolume(m_engine);
}

// Copies the store into the controls and limits fader positions to their range. Call it after the
// store changes by another route, such as a preset.
void CDSP9::SyncEditorControls()
{
    CFFTParameterStore& store = *m_engine.paramStore;
    if (m_filter) {
        int const position = int(std::lround(store.GetValue(kFilterLevelId))) + 20;
        m_volume->SetPos(std::clamp(position, 0, 40), false, true);
        // Keeps the toggled handler from writing the bypass value straight back to the store.
        QSignalBlocker block(m_off);
        m_off->setChecked(store.GetValue(kFilterBypassId) != 0.0f);
    } else {
        m_strength->SetPos(std::clamp(int(store.GetValue(kDehisserStrengthId)), 0, 100), false, true);
        m_mix->SetPos(std::clamp(int(store.GetValue(kDehisserMixId)), 0, 30), false, true);
        m_bypass->setChecked(store.GetValue(kDehisserBypassId) != 0.0f);
        m_inversion->setChecked(store.GetValue(kDehisserInversionId) != 0.0f);
        m_strengthEdit->setText(QString::number(int(store.GetValue(kDehisserStrengthId))));
        char mix[32];
        std::snprintf(mix, sizeof mix, "%.0f", double(store.GetValue(kDehisserMixId)));
        m_mixEdit->setText(QString::fromLatin1(mix));
    }
}

// Position 26 stands for level 6. The store and the preset choice change only if the position
// differs from the stored level plus 20, so a message without a real change keeps the preset
// selected. The volume is applied in either case.
void CDSP9::OnVolumeFader()
{
    CFFTParameterStore& store = *m_engine.paramStore;
    int const p = m_volume->GetPos();
    if (float(p) != store.GetValue(kFilterLevelId) + 20.0f) {
        ClearPresetChoice();
        store.SetValue(kFilterLevelId, float(p - 20), false);
        m_engine.spectrumSettings->filterLevel = float(p - 20);
    }
    ApplyFilterVolume(m_engine);
    if (DisplayReady())
        m_view->Repaint();
}

void CDSP9::OnReset()
{
    ClearPresetChoice();
    ResetFilterVolume(m_engine);
    // Position 20 is level 0. The constructor also calls this method, after the fader exists.
    if (m_volume)
        m_volume->SetPos(20, false, true);
    if (DisplayReady())
        m_view->Repaint();
}

ui::LRESULT CDSP9::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_VSCROLL || message == UM_FADER_VCHANGED) {
        // Both messages are consumed, but only WM_VSCROLL has an effect. The sender isn't looked
        // at: the dehisser face reads both faders whichever one moved, then the sync updates the
        // two edit fields.
        if (message == ui::WM_VSCROLL) {
            if (m_filter) {
                OnVolumeFader();
            } else {
                CFFTParameterStore& store = *m_engine.paramStore;
                store.SetValue(kDehisserStrengthId, float(m_strength->GetPos()), false);
                m_engine.spectrumSettings->dehisserStrength = float(m_strength->GetPos());
                store.SetValue(kDehisserMixId, float(m_mix->GetPos()), false);
                SyncEditorControls();
                if (DisplayReady()) {
                    PrepareThresholdDisplay(m_engine);
                    m_view->Repaint();
                }
            }
        }
        return 0;
    }
    return CMyBeautyDialog::WindowProc(message, wParam, lParam);
}

// Unlike Cancel, OK also writes parameter 11. The edited values are already in the store, so
// nothing else is transferred.
void CDSP9::accept()
{
    m_engine.paramStore->SetValue(11, 0.0f, false);
    m_engine.controlState->filterEditorOpen = 0;
    m_engine.controlState->dehisserEditorOpen = 0;
    m_engine.streamState->editorOpen = 0;
    DeleteDisplayPens(m_engine);
    CMyBeautyDialog::accept();
}

// Restores no parameter values; the caller learns of the cancel from the result.
void CDSP9::reject()
{
    m_engine.controlState->filterEditorOpen = 0;
    m_engine.controlState->dehisserEditorOpen = 0;
    m_engine.streamState->editorOpen = 0;
    DeleteDisplayPens(m_engine);
    CMyBeautyDialog::reject();
}

// Blocks until the dialog closes and returns 1 for OK and 2 for any other ending, the same numbers
// as the two button ids.
int32_t RunRealtimeFilterDialog(CFFTRestorationEngine& engine, int templateId)
{
    CDSP9 dialog(templateId, engine);
    int const result = RunDialog(dialog);
    // A dialog closed otherwise (the window's close) ends as Cancel.
    engine.controlState->filterEditorOpen = 0;
    engine.controlState->dehisserEditorOpen = 0;
    engine.streamState->editorOpen = 0;
    return result == QDialog::Accepted ? 1 : 2;
}

} // namespace vistrel
