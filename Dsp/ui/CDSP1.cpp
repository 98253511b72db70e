/*
 * Runs the denoiser dialog: it builds the controls in code, and user actions write straight into
 * the engine's settings blocks and parameter store, after which the noise curve is derived again
 * and the view repainted where needed. One dialog is kept per engine and reused, so each run first
 * resets its state, then picks a noise print, then shows the engine's values in the controls. The
 * print in use is m_current, which owns nothing: it points either to the captured print or to the
 * one loaded from the library, and the dialog deletes those two. A print is loaded or captured
 * first and analysed second, and the analysis ends by reshaping the curve and repainting. While
 * controls are being refreshed, m_refreshing keeps the bars from writing back.
 */
#include "Dsp/ui/CDSP1.h"

#include "AudioEffects/AudioEffect.h"
#include "Dsp/display/EditorDisplay.h"
#include "Dsp/display/SpectrumPaint.h"
#include "Dsp/presets/NoisePrintLibrary.h"
#include "Dsp/restoration/DenoiserQuickSettings.h"
#include "Dsp/restoration/EngineBuffers.h"
#include "Dsp/restoration/FFTOfflineDenoiser.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/restoration/NoiseCurveOperations.h"
#include "Dsp/restoration/NoisePrintAnalysis.h"
#include "Dsp/display/SpectrumScales.h"
#include "editing/SaveProjektAs.h"
#include "engine/samples/Tracks.h"
#include "Dsp/ui/EditorProjekt.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/KeepProcessing.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/AudioService.h"
#include "engine/wave/SoundImport.h"
#include "platform/ui/MessageWindow.h"
#include "platform/ui/Requesters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace vistrel {

namespace {

    QString Id(int id) { return QString::number(id); }

    /// The denoiser's spectrum view: the engine paints into the window.
    class DenoiserViewWindow : public ui::MessageWindow<QWidget> {
    public:
        DenoiserViewWindow(CFFTRestorationEngine& engine, QWidget* parent)
            : ui::MessageWindow<QWidget>(parent)
            , m_engine(engine)
        {
        }
        // Leaves 40 pixels at the left, 10 at the right, 24 at the top and 70 at the bottom. The
        // 470 by 300 view thus paints into 420 by 206. The lower limit of 20 keeps the rectangle
        // valid in a very small window.
        QRect Area() const { return QRect(40, 24, std::max(width() - 50, 20), std::max(height() - 24 - 70, 20)); }
        // Paints at once through a device context of the window, instead of queueing a paint as
        // update() does.
        void Repaint()
        {
            std::unique_ptr<gdi::DeviceContext> dc = GetDC();
            PaintDenoiserView(m_engine, *dc, Area());
        }
        ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override
        {
            // Returning 1 reports the background as erased, so it is not cleared before the
            // spectrum is painted.
            if (message == ui::WM_ERASEBKGND)
                return 1;
            if (message == ui::WM_PAINT) {
                // The device context comes in wParam. Without one nothing is drawn, yet the
                // message still counts as handled.
                if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
                    PaintDenoiserView(m_engine, *dc, Area());
                return 0;
            }
            return ui::MessageWindow<QWidget>::WindowProc(message, wParam, lParam);
        }

    private:
        // Held by reference, so the engine has to outlive the view.
        CFFTRestorationEngine& m_engine;
    };

    // Repaint callback that the CDSP1 constructor hands to SetDenoiserRepaint. The tests run from
    // left to right, so the settings are compared only once a dialog and a profile exist and
    // InitDenoiserDialogState has turned analysisEnabled on. During construction
    // engine.denoiserDialog is not yet assigned, so nothing is painted for the new dialog.
    void RepaintDialogOf(CFFTRestorationEngine& engine)
    {
        if (engine.denoiserDialog && engine.noiseProfile && engine.noiseProfile->analysisEnabled
            && DenoiserSettingsChanged(engine))
            engine.denoiserDialog->RepaintView();
    }

    // The position in this table is the value kept in noiseProfile->material, and RefreshControls
    // accepts 0 to 6. Reordering the texts would change what a stored value means; the same goes
    // for kStrengths with 0 to 4.
    const char* const kMaterials[7] = { "Hum and buzz", "Speech", "Music with hum", "Music (light noise)",
        "Music (tape hiss)", "Old records", "Strong noise" };
    const char* const kStrengths[5] = { "Weak", "Medium (fine)", "Medium", "Strong", "Very strong (fine)" };

    /// A 16-bit PCM WAVE file.
    bool WriteWave(const std::filesystem::path& path, const std::vector<int16_t>& samples, int channels, int rate)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        // Writes the low byte first, as RIFF files need, whatever the machine's byte order: 44100,
        // or 0xAC44, goes out in two bytes as 44 AC.
        auto word = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.put(char((v >> (8 * i)) & 0xFF));
        };
        // samples holds the values of all channels, so its size times 2 is already the byte count
        // of the data chunk.
        uint32_t const data = uint32_t(samples.size() * 2);
        out.write("RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 remain, plus
        // the data.
        word(36 + data, 4);
        out.write("WAVEfmt ", 8);
        word(16, 4);
        word(1, 2);
        word(uint32_t(channels), 2);
        word(uint32_t(rate), 4);
        // Bytes per second, then bytes per frame: 44100 Hz in stereo gives 176400 and 4.
        word(uint32_t(rate * channels * 2), 4);
        word(uint32_t(channels * 2), 2);
        word(16, 2);
        out.write("data", 4);
        word(data, 4);
        for (int16_t s : samples)
            word(uint16_t(s), 2);
        return bool(out);
    }

} // namespace

// Creates the dialog on first use and returns the same one afterwards. The deleter stored beside
// it casts the void pointer back to CDSP1, so that the right destructor runs without its caller
// knowing the type.
CDSP1& DenoiserDialogOf(CFFTRestorationEngine& engine)
{
    if (!engine.denoiserDialog) {
        engine.denoiserDialog = new CDSP1(engine);
        engine.denoiserDialogDeleter = [](void* dialog) { delete static_cast<CDSP1*>(dialog); };
    }
    return *engine.denoiserDialog;
}

// Returns 1 when the dialog was accepted and 2 for any other result.
int32_t RunDenoiserDialog(CFFTRestorationEngine& engine)
{
    CDSP1& dialog = DenoiserDialogOf(engine);
    // The order matters: this call clears m_current and prepares the engine's buffers, the next
    // one may load and analyse a print and change effect parameters, and RefreshControls comes
    // last so that the controls show the final values.
    dialog.InitDenoiserDialogState();
    dialog.SelectStartupNoisePrint();
    dialog.RefreshControls();
    int const result = RunDialog(dialog);
    engine.controlState->denoiserEditorOpen = 0;
    return result == QDialog::Accepted ? 1 : 2;
}

CDSP1::CDSP1(CFFTRestorationEngine& engine, QWidget* parent)
    : CMyBeautyDialog(kDenoiserDialogTemplate, parent)
    , m_engine(engine)
{
    // Registered here so that a repaint asked for through the engine reaches this dialog by way of
    // RepaintDialogOf.
    SetDenoiserRepaint(&RepaintDialogOf);
    setWindowTitle(QStringLiteral("Denoiser"));
    ApplySkinnedDialogLook(*this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    // Left: the noise print and the view.
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    auto* printBox = new QGroupBox(QStringLiteral("Noise print"), this);
    auto* printRow = new QGridLayout(printBox);
    m_list = new QComboBox(printBox);
    m_list->setObjectName(Id(kNoisePrintList));
    m_list->setMinimumWidth(220);
    auto* capture = new QPushButton(QStringLiteral("Capture at start marker"), printBox);
    capture->setObjectName(Id(kCaptureButton));
    auto* listen = new QPushButton(QStringLiteral("Listen"), printBox);
    listen->setObjectName(Id(kListenButton));
    auto* savePrivate = new QPushButton(QStringLiteral("Save print..."), printBox);
    savePrivate->setObjectName(Id(kSavePrivateButton));
    printRow->addWidget(m_list, 0, 0, 1, 3);
    printRow->addWidget(capture, 1, 0);
    printRow->addWidget(listen, 1, 1);
    printRow->addWidget(savePrivate, 1, 2);
    left->addWidget(printBox);
    auto* view = new DenoiserViewWindow(engine, this);
    view->setObjectName(Id(kDenoiserView));
    // The fixed size matches the 300-pixel vertical bars and the 470-pixel horizontal bar set
    // below; change them together.
    view->setFixedSize(470, 300);
    m_view = view;
    // The view with its two vertical bars, the horizontal bar and the zoom
    // buttons under it.
    auto* viewRow = new QHBoxLayout;
    viewRow->setSpacing(2);
    viewRow->addWidget(m_view);
    // Takes the id by value for the later signal, so one slot, OnViewBarMoved, serves all three
    // bars. valueChanged also fires when code moves a bar, which is why that slot tests
    // m_refreshing.
    auto viewBar = [this](int id, Qt::Orientation orientation, int maximum) {
        auto* bar = new QScrollBar(orientation, this);
        bar->setObjectName(Id(id));
        bar->setRange(0, maximum);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        connect(bar, &QScrollBar::valueChanged, this, [this, id](int value) { OnViewBarMoved(id, value); });
        return bar;
    };
    m_viewScroll = viewBar(kViewScrollBar, Qt::Vertical, 1000);
    m_viewSecond = viewBar(kViewSecondBar, Qt::Vertical, 1000);
    m_viewHorizontal = viewBar(kViewHorizontalBar, Qt::Horizontal, 10000);
    m_viewScroll->setFixedHeight(300);
    m_viewSecond->setFixedHeight(300);
    m_viewHorizontal->setFixedWidth(470);
    viewRow->addWidget(m_viewScroll);
    viewRow->addWidget(m_viewSecond);
    viewRow->addStretch(1);
    left->addLayout(viewRow);
    left->addWidget(m_viewHorizontal);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(new QLabel(QStringLiteral("Zoom"), this));
    const char* zoomTexts[4] = { "Out", "In", "Max", "All" };
    int const zoomIds[4] = { kZoomOutButton, kZoomInButton, kZoomMaxButton, kZoomAllButton };
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromUtf8(zoomTexts[i]), this);
        button->setObjectName(Id(zoomIds[i]));
        int const id = zoomIds[i];
        connect(button, &QPushButton::clicked, this, [this, id] { OnZoomButton(id); });
        zoomRow->addWidget(button);
    }
    zoomRow->addStretch(1);
    left->addLayout(zoomRow);
    auto* scales = new QHBoxLayout;
    // All four scale buttons share one parent, so two groups are needed to let one frequency scale
    // and one level scale be chosen independently.
    auto* frequencyGroup = new QButtonGroup(this);
    auto* levelGroup = new QButtonGroup(this);
    const char* scaleTexts[4] = { "Linear Hz", "Logarithmic Hz", "Linear level", "Level in dB" };
    int const scaleIds[4] = { kFrequencyLinear, kFrequencyLog, kLevelLinear, kLevelDb };
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(scaleTexts[i]), this);
        radio->setObjectName(Id(scaleIds[i]));
        (i < 2 ? frequencyGroup : levelGroup)->addButton(radio, i % 2);
        if (i < 2)
            m_frequency[i] = radio;
        else
            m_levelScale[i - 2] = radio;
        scales->addWidget(radio);
        // clicked comes from the user and not from setChecked, so RefreshControls can mark buttons
        // without running these handlers. The same holds for the other radio buttons and the check
        // boxes.
        connect(radio, &QRadioButton::clicked, this, [this, i] {
            DenoiserSettings& d = *m_engine.denoiserSettings;
            // Both settings count from 1: i = 0 and 1 give frequencyScale 1 and 2, while i = 2 and
            // 3 give levelScale 1 and 2.
            if (i < 2)
                d.frequencyScale = int16_t(i + 1);
            else
                d.levelScale = int16_t(i - 1);
            RepaintView();
        });
    }
    left->addLayout(scales);
    // The noise curve over the print: as gains or as targets, applied to
    // the whole print, its energy limited to the print's.
    auto* curveRow = new QHBoxLayout;
    auto* applyGroup = new QButtonGroup(this);
    const char* applyTexts[2] = { "Curve as gains", "Curve as targets" };
    int const applyIds[2] = { kCurveAsGains, kCurveAsTargets };
    for (int i = 0; i < 2; ++i) {
        m_apply[i] = new QRadioButton(QString::fromUtf8(applyTexts[i]), this);
        m_apply[i]->setObjectName(Id(applyIds[i]));
        applyGroup->addButton(m_apply[i]);
        curveRow->addWidget(m_apply[i]);
        connect(m_apply[i], &QRadioButton::clicked, this, [this, i] {
            // Gains are stored as 2 and targets as 3; RefreshControls reads the setting back by
            // the same values.
            m_engine.denoiserSettings->filterApply = i + 2;
            RepaintView();
        });
    }
    auto* applyCurve = new QPushButton(QStringLiteral("Analyse whole print"), this);
    applyCurve->setObjectName(Id(kApplyCurveButton));
    auto* limitCurve = new QPushButton(QStringLiteral("Limit"), this);
    limitCurve->setObjectName(Id(kLimitCurveButton));
    curveRow->addWidget(applyCurve);
    curveRow->addWidget(limitCurve);
    left->addLayout(curveRow);
    // The current print is captured again before the user's curve is applied, so the curve works
    // on the renewed result. Without a current print that first step is skipped.
    connect(applyCurve, &QPushButton::clicked, this, [this] {
        if (m_current)
            CaptureNoisePrint(m_engine, m_current, m_current, 0.0f, 0, -1, -1);
        ApplyUserCurveToNoisePrint(m_engine);
        RepaintView();
    });
    connect(limitCurve, &QPushButton::clicked, this, [this] {
        LimitNoiseCurveEnergy(m_engine);
        RepaintView();
    });

    // Middle: the faders.
    auto* faders = new QGroupBox(QStringLiteral("Noise reduction"), this);
    auto* grid = new QGridLayout(faders);
    // Each row points at the members that receive its bar and edit, so the loop below can create
    // the five faders alike and still fill named fields.
    struct FaderSpec {
        const char* caption;
        int id;
        int maximum;
        QLineEdit** edit;
        int editId;
        QScrollBar** bar;
    } const specs[5] = {
        { "Noise level", kNoiseLevelBar, 100, &m_levelEdit, kNoiseLevelEdit, &m_level },
        { "Reduction", kMixBar, 40, &m_mixEdit, kMixEdit, &m_mix },
        { "Smoothing", kWidthBar, 20, &m_widthEdit, kWidthEdit, &m_width },
        { "Attack", kAttackBar, 100, &m_attackEdit, kAttackEdit, &m_attack },
        { "Release", kReleaseBar, 100, &m_releaseEdit, kReleaseEdit, &m_release },
    };
    // Bar creates both widgets as children of the dialog, and here they move into the group box.
    // OnEditChanged still finds the bars, because findChild also searches below direct children.
    for (int i = 0; i < 5; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(specs[i].caption), faders);
        caption->setAlignment(Qt::AlignHCenter);
        grid->addWidget(caption, 0, i);
        *specs[i].bar = Bar(specs[i].id, specs[i].maximum, specs[i].edit, specs[i].editId);
        (*specs[i].bar)->setParent(faders);
        (*specs[i].edit)->setParent(faders);
        grid->addWidget(*specs[i].bar, 1, i, Qt::AlignHCenter);
        grid->addWidget(*specs[i].edit, 2, i, Qt::AlignHCenter);
    }
    layout->addWidget(faders);

    // Right: quick settings, resolution, switches, buttons.
    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    auto* quick = new QGroupBox(QStringLiteral("Quick settings"), this);
    auto* quickBox = new QVBoxLayout(quick);
    m_material = new QComboBox(quick);
    m_material->setObjectName(Id(kMaterialList));
    for (const char* m : kMaterials)
        m_material->addItem(QString::fromUtf8(m));
    m_strength = new QComboBox(quick);
    m_strength->setObjectName(Id(kStrengthList));
    for (const char* s : kStrengths)
        m_strength->addItem(QString::fromUtf8(s));
    quickBox->addWidget(new QLabel(QStringLiteral("Material"), quick));
    quickBox->addWidget(m_material);
    quickBox->addWidget(new QLabel(QStringLiteral("Strength"), quick));
    quickBox->addWidget(m_strength);
    right->addWidget(quick);
    // activated is sent for a choice by the user, not for setCurrentIndex, so RefreshControls does
    // not apply a quick setting by itself.
    connect(m_material, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Stored before the call, because ApplyQuickSetting takes material and strength from the
        // profile and not from the lists.
        m_engine.noiseProfile->material = index;
        ApplyQuickSetting();
    });
    connect(m_strength, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        m_engine.noiseProfile->strength = index;
        ApplyQuickSetting();
    });

    auto* resolution = new QGroupBox(QStringLiteral("Resolution"), this);
    auto* resBox = new QGridLayout(resolution);
    const char* fftTexts[3] = { "2048", "4096", "8192" };
    int const fftIds[3] = { kFftSize2048, kFftSize4096, kFftSize8192 };
    const char* windowTexts[3] = { "Smooth", "Normal", "Sharp" };
    int const windowIds[3] = { kWindowMode8, kWindowMode3, kWindowMode4 };
    // Goes row by row with windowTexts and windowIds: Smooth is mode 8, Normal 3 and Sharp 4.
    int32_t const windowModes[3] = { 8, 3, 4 };
    const char* modeTexts[3] = { "Hum", "Noise", "Strong noise" };
    int const modeIds[3] = { kModeChoice1, kModeChoice2, kModeChoice3 };
    // The nine buttons share the resolution box as parent, so each column needs its own group to
    // stay independent of the others.
    auto* fftGroup = new QButtonGroup(this);
    auto* windowGroup = new QButtonGroup(this);
    auto* modeGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_fft[i] = new QRadioButton(QString::fromUtf8(fftTexts[i]), resolution);
        m_fft[i]->setObjectName(Id(fftIds[i]));
        fftGroup->addButton(m_fft[i]);
        resBox->addWidget(m_fft[i], i, 0);
        connect(m_fft[i], &QRadioButton::clicked, this, [this, i] { SetFftSizeChoice(i + 1); });
        m_window[i] = new QRadioButton(QString::fromUtf8(windowTexts[i]), resolution);
        m_window[i]->setObjectName(Id(windowIds[i]));
        windowGroup->addButton(m_window[i]);
        resBox->addWidget(m_window[i], i, 1);
        // Copied so that the handler captures the value; the table itself is gone once the
        // constructor returns.
        int32_t const mode = windowModes[i];
        connect(m_window[i], &QRadioButton::clicked, this, [this, mode] { SetWindowMode(mode); });
        m_mode[i] = new QRadioButton(QString::fromUtf8(modeTexts[i]), resolution);
        m_mode[i]->setObjectName(Id(modeIds[i]));
        modeGroup->addButton(m_mode[i]);
        resBox->addWidget(m_mode[i], i, 2);
        connect(m_mode[i], &QRadioButton::clicked, this, [this, i] { SetModeChoice(i + 1); });
    }
    right->addWidget(resolution);

    m_bypass = new QCheckBox(QStringLiteral("Bypass"), this);
    m_bypass->setObjectName(Id(kBypassCheck));
    m_subBass = new QCheckBox(QStringLiteral("Sub-bass filter"), this);
    m_subBass->setObjectName(Id(kSubBassCheck));
    m_inversion = new QCheckBox(QStringLiteral("Removed noise only"), this);
    m_inversion->setObjectName(Id(kInversionCheck));
    // keys and checks run in parallel, so entry i of one belongs to entry i of the other. The
    // handlers keep only the pointer to the key, which stays valid because string literals live as
    // long as the program.
    const char* keys[3] = { "bypflag", "SubBassFilterFlag", "inversflag" };
    QCheckBox* checks[3] = { m_bypass, m_subBass, m_inversion };
    for (int i = 0; i < 3; ++i) {
        right->addWidget(checks[i]);
        const char* key = keys[i];
        connect(checks[i], &QCheckBox::clicked, this,
            [this, key](bool on) { m_engine.paramStore->SetDenoiserValue(key, on ? 1.0f : 0.0f); });
    }
    right->addStretch(1);
    auto* advanced = new QPushButton(QStringLiteral("Advanced Settings..."), this);
    advanced->setObjectName(Id(kAdvancedSettingsButton));
    auto* preview = new QPushButton(QStringLiteral("Preview"), this);
    preview->setObjectName(Id(kPreviewButton));
    auto* play = new QPushButton(QStringLiteral("Play"), this);
    play->setObjectName(Id(kPlayButton));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(Id(1));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(Id(2));
    for (QPushButton* b : { advanced, preview, play, ok, cancel })
        right->addWidget(b);
    ok->setDefault(true);
    // Kept because OpenAdvancedSettings disables this button while the advanced dialog is in use.
    m_ok = ok;
    connect(advanced, &QPushButton::clicked, this, [this] { OpenAdvancedSettings(); });

    connect(m_list, qOverload<int>(&QComboBox::activated), this, [this](int) { OnNoisePrintSelected(); });
    connect(capture, &QPushButton::clicked, this, [this] { CaptureNoisePrintFromSelection(); });
    connect(listen, &QPushButton::clicked, this, [this] { ListenToNoisePrint(); });
    connect(savePrivate, &QPushButton::clicked, this, [this] { SavePrivateNoisePrint(); });
    // m_project is looked at when the button is clicked, since InitDenoiserDialogState sets it
    // anew for each run and it may be null.
    connect(play, &QPushButton::clicked, this, [this] {
        if (m_project)
            Audio().TogglePlayback(m_project, 0);
    });
    connect(preview, &QPushButton::clicked, this, [this] {
        if (m_project)
            Audio().TogglePlayback(m_project, 0);
    });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Shows the advanced settings without blocking this dialog. While m_advancedDialog is set, a
// further call just brings that window to the front.
void CDSP1::OpenAdvancedSettings()
{
    if (m_advancedDialog) {
        m_advancedDialog->raise();
        return;
    }
    // The dialog gets two callbacks: the first enables OK again, the second queues a repaint of
    // the view through update().
    m_advancedDialog = new CFFTFILTERSUBCLASSNR(
        this, m_engine, m_advanced,
        [this] {
            if (m_ok)
                m_ok->setEnabled(true);
        },
        [this] {
            if (m_view)
                m_view->update();
        });
    m_advancedDialog->show();
    // OK stays disabled until the first callback above enables it.
    m_ok->setEnabled(false);
}

// Deletes the two projects the dialog owns. m_current is not deleted itself, since it only points
// to one of them.
CDSP1::~CDSP1()
{
    FreeCapturedNoisePrint();
    if (m_library) {
        DeleteProjekt(m_library);
        m_library = nullptr;
    }
}

// Makes a vertical bar with its edit and returns the bar; the edit comes back through the pointer.
// Both ids are captured by value, so that OnBarMoved and OnEditChanged know which fader was used.
QScrollBar* CDSP1::Bar(int id, int maximum, QLineEdit** edit, int editId)
{
    auto* bar = new QScrollBar(Qt::Vertical, this);
    bar->setObjectName(Id(id));
    bar->setRange(0, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    // The top of the bar is the largest value.
    bar->setInvertedAppearance(true);
    bar->setInvertedControls(true);
    bar->setFixedHeight(200);
    *edit = new QLineEdit(this);
    (*edit)->setObjectName(Id(editId));
    (*edit)->setFixedWidth(44);
    (*edit)->setMaxLength(10);
    connect(bar, &QScrollBar::valueChanged, this, [this, id](int value) { OnBarMoved(id, value); });
    // textEdited reports typing only, so the text RefreshControls sets does not come back as
    // input.
    connect(*edit, &QLineEdit::textEdited, this, [this, editId](const QString& text) { OnEditChanged(editId, text); });
    return bar;
}

// Writes one fader's value to the engine, then brings the edits in line and repaints. Noise level
// and smoothing change the noise curve, so these two also derive it again; the other three only
// store their value.
void CDSP1::OnBarMoved(int id, int value)
{
    // RefreshControls moves the bars too. Without this test each of those moves would write a
    // value back and start another refresh.
    if (m_refreshing)
        return;
    CFFTParameterStore& store = *m_engine.paramStore;
    SmoothingSettings& s = *m_engine.smoothingSettings;
    switch (id) {
    case kNoiseLevelBar:
        store.SetDenoiserValue("ampfaktor", float(value));
        ApplyNoiseLevelToCurve(m_engine);
        break;
    case kMixBar:
        store.SetDenoiserValue("mix", float(value));
        break;
    case kWidthBar:
        s.width = int16_t(value);
        ApplyNoiseLevelToCurve(m_engine);
        break;
    case kAttackBar:
        s.attack = int16_t(value);
        break;
    case kReleaseBar:
        s.release = int16_t(value);
        break;
    default:
        break;
    }
    // Does not loop back into this method, because m_refreshing is set while it moves the bars.
    RefreshControls();
    RepaintView();
}

// Spares a repaint when the engine sees no changed setting, or while analysis is off.
void CDSP1::RepaintViewIfChanged()
{
    if (m_engine.noiseProfile->analysisEnabled && DenoiserSettingsChanged(m_engine))
        RepaintView();
}

void CDSP1::OnViewBarMoved(int id, int value)
{
    if (m_refreshing)
        return;
    DenoiserSettings& d = *m_engine.denoiserSettings;
    // Both vertical bars count from their top.
    switch (id) {
    case kViewScrollBar:
        // A bar value of 950 gives an offset of 50, and the top of the bar gives 1000.
        // RefreshControls uses the same subtraction the other way round.
        d.offsetY = int16_t(1000 - value);
        break;
    case kViewSecondBar:
        d.zoomY = float(1000 - value);
        break;
    case kViewHorizontalBar:
        // The bar counts in tenths and backwards: 10000 gives 0, 9990 gives 1 and 0 gives 1000.
        d.scrollX = 1000.0f - 0.1f * float(value);
        break;
    default:
        return;
    }
    RepaintViewIfChanged();
}

// Out and In move the level by one within 0 to 10, while Max and All jump to an end and back. The
// engine then applies the level, and the horizontal bar follows the scroll position that results.
void CDSP1::OnZoomButton(int id)
{
    DenoiserSettings& d = *m_engine.denoiserSettings;
    switch (id) {
    case kZoomOutButton:
    case kZoomInButton:
        d.zoomLevel = int16_t(std::clamp(d.zoomLevel + (id == kZoomInButton ? 1 : -1), 0, 10));
        // A single step ends the jump state, so the next Max or All saves the level reached here
        // instead of going back to an older one.
        d.zoomToggle = 0;
        break;
    case kZoomAllButton:
    case kZoomMaxButton:
        // The first press saves the level and jumps; the next press of either button restores it.
        // From level 3, Max gives 10 and a following All gives 3, not 0.
        if (d.zoomToggle) {
            d.zoomLevel = d.savedZoomLevel;
            d.zoomToggle = 0;
        } else {
            d.savedZoomLevel = d.zoomLevel;
            d.zoomLevel = id == kZoomMaxButton ? 10 : 0;
            d.zoomToggle = 1;
        }
        break;
    default:
        return;
    }
    ApplyDenoiserZoomLevel(m_engine);
    {
        // Keeps the bar's move from reaching OnViewBarMoved, which would write the rounded
        // position back over scrollX.
        QSignalBlocker block(m_viewHorizontal);
        m_viewHorizontal->setValue(int(std::lround((1000.0f - d.scrollX) * 10.0f)));
    }
    RepaintViewIfChanged();
}

// Turns typed text into a bar position. Text that is not a number, the empty text included,
// changes nothing, and decimals are cut off, so 12.7 counts as 12.
void CDSP1::OnEditChanged(int id, const QString& text)
{
    bool ok = false;
    int const value = int(text.toDouble(&ok));
    if (!ok)
        return;
    int const bars[5][2] = { { kNoiseLevelEdit, kNoiseLevelBar }, { kMixEdit, kMixBar }, { kWidthEdit, kWidthBar },
        { kAttackEdit, kAttackBar }, { kReleaseEdit, kReleaseBar } };
    for (const auto& pair : bars) {
        if (pair[0] != id)
            continue;
        auto* bar = findChild<QScrollBar*>(Id(pair[1]));
        // For the reduction, 50 typed becomes step 20. 33 becomes lround(13.2) = 13, which
        // RefreshControls turns back into lround(32.5) = 33, so the shown number holds.
        int v = value;
        // The reduction's edit shows the percent of its 40 steps.
        if (id == kMixEdit)
            v = int(std::lround(value * 0.4));
        bar->setValue(std::clamp(v, bar->minimum(), bar->maximum()));
        // setValue signals only a real change, so this call makes the value take effect even when
        // the bar already stood there.
        OnBarMoved(pair[1], bar->value());
    }
}

// Copies the engine's values into the controls. It writes nothing to the engine, because
// m_refreshing holds back both bar handlers until the end.
void CDSP1::RefreshControls()
{
    m_refreshing = true;
    CFFTParameterStore& store = *m_engine.paramStore;
    SmoothingSettings const& s = *m_engine.smoothingSettings;
    DenoiserSettings const& d = *m_engine.denoiserSettings;
    NoiseProfile const& p = *m_engine.noiseProfile;
    int const level = int(std::lround(store.GetDenoiserValue("ampfaktor")));
    int const mix = int(std::lround(store.GetDenoiserValue("mix")));
    m_level->setValue(level);
    m_mix->setValue(mix);
    m_width->setValue(s.width);
    m_attack->setValue(s.attack);
    m_release->setValue(s.release);
    // The edit with the focus is left alone, or the text would change under the user's cursor
    // while typing.
    auto setText = [](QLineEdit* e, const QString& t) {
        if (!e->hasFocus())
            e->setText(t);
    };
    setText(m_levelEdit, QString::number(level));
    // 40 steps of the reduction shown as 100.
    setText(m_mixEdit, QString::number(mix == 40 ? 100 : int(std::lround(mix * 2.5))));
    setText(m_widthEdit, QString::number(s.width));
    setText(m_attackEdit, QString::number(s.attack));
    setText(m_releaseEdit, QString::number(s.release));
    m_viewScroll->setValue(1000 - d.offsetY);
    m_viewSecond->setValue(int(std::lround(1000.0f - d.zoomY)));
    // Inverse of the step in OnViewBarMoved: a scrollX of 1 puts the bar at 9990.
    m_viewHorizontal->setValue(int(std::lround((1000.0f - d.scrollX) * 10.0f)));
    int32_t const fft = d.fftSize;
    // An exclusive group does not let its checked button be cleared directly, so a size that
    // matches none of the three leaves the earlier mark in place. The window and mode buttons
    // behave the same way.
    m_fft[0]->setChecked(fft == 2048);
    m_fft[1]->setChecked(fft == 4096);
    m_fft[2]->setChecked(fft == 8192);
    m_window[0]->setChecked(d.windowMode == 8);
    m_window[1]->setChecked(d.windowMode == 3);
    m_window[2]->setChecked(d.windowMode == 4);
    for (int i = 0; i < 3; ++i)
        m_mode[i]->setChecked(p.modeChoice == i + 1);
    // These three pairs always get a mark: a value other than the tested one selects the linear
    // frequency, the decibel level or the targets button.
    m_frequency[d.frequencyScale == 2 ? 1 : 0]->setChecked(true);
    m_levelScale[d.levelScale == 1 ? 0 : 1]->setChecked(true);
    m_apply[d.filterApply == 2 ? 0 : 1]->setChecked(true);
    m_bypass->setChecked(store.GetDenoiserValue("bypflag") != 0.0f);
    m_subBass->setChecked(store.GetDenoiserValue("SubBassFilterFlag") != 0.0f);
    m_inversion->setChecked(store.GetDenoiserValue("inversflag") != 0.0f);
    // A material or strength outside its table leaves the list as it stands.
    if (p.material >= 0 && p.material < 7)
        m_material->setCurrentIndex(p.material);
    if (p.strength >= 0 && p.strength < 5)
        m_strength->setCurrentIndex(p.strength);
    m_refreshing = false;
}

// The cast holds because the constructor stores a DenoiserViewWindow in m_view.
void CDSP1::RepaintView()
{
    if (auto* view = static_cast<DenoiserViewWindow*>(m_view))
        view->Repaint();
}

// Prepares dialog and engine for a new run. Since the dialog is reused, it also drops what the
// last run left behind, such as the captured print and m_current.
void CDSP1::InitDenoiserDialogState()
{
    CFFTRestorationEngine& e = m_engine;
    m_project = EditorProjekt();
    KeepProcessing = 1;
    DenoiserSettings& d = *e.denoiserSettings;
    SmoothingSettings& s = *e.smoothingSettings;
    NoiseProfile& p = *e.noiseProfile;
    // The defaults apply only when the engine has not been started or has no FFT size yet;
    // otherwise the settings of the last run are kept.
    if (!e.controlState->started || d.fftSize == 0) {
        // Defaults.
        d.fftSize = 2048;
        e.spectrumBuffers->displayFftSize = 2048;
        e.denoiserRunState->displayFftSize = 2048;
        d.windowMode = 3;
        d.analysisWindowShape = 1;
        d.analysisHop = 0;
        p.fftSizeChoice = 2;
        s.width = 1;
        s.attack = 1;
        s.release = 10;
        s.islandLevel = -65;
        d.drawMode = 1;
        d.frequencyScale = 1;
        d.levelScale = 2;
        d.labelMode = 1;
        d.filterApply = 3;
        d.analysisChannels = 3;
        d.grid = 2;
        d.dynamicMode = 2;
        d.scrollX = 1.0f;
        d.scrollY = 50.0f;
        d.offsetY = 50;
        d.zoomY = 0.0f;
        d.zoomX = 0;
        d.zoomLevel = 0;
        d.savedZoomLevel = 0;
        d.zoomToggle = 0;
    }
    // The spectrum settings hold their own copy of size and window mode, so both have to follow
    // the denoiser's.
    e.spectrumSettings->fftSize = d.fftSize;
    e.spectrumSettings->windowMode = d.windowMode;
    if (m_project && Audio().IsPlaying())
        Audio().StopPlayback();
    FreeCapturedNoisePrint();
    p.rangeMode = 1;
    m_current = nullptr;
    // Falls back to 44100 when there is no project or its rate is not positive.
    e.spectrumGeometry->sampleRate = m_project && m_project->rate > 0 ? m_project->rate : 44100;
    // -100 matches none of the sizes or window modes this dialog sets, so no analysis from before
    // counts as current in UpdateAnalysisChangedFlag.
    p.lastFftSize = -100;
    p.lastWindowMode[0] = p.lastWindowMode[1] = -100;
    p.analysisChanged = 1;
    d.spectrumTarget = 1;
    e.spectrumSettings->spectrumTarget = 1;
    // Opens the gate that RepaintDialogOf and RepaintViewIfChanged test.
    p.analysisEnabled = 1;
    e.controlState->denoiserEditorOpen = 1;
    StartEngineBuffers(e);
    SetEngineFftSize(e, d.fftSize);
    SetUpEditorDisplay(e, QRect(), e.spectrumGeometry->sampleRate);
    UpdateAnalysisChangedFlag();
}

// Sets the flag to 1 when window mode or FFT size differs from the last one recorded. If both are
// the same, the flag depends on whether another print is chosen.
void CDSP1::UpdateAnalysisChangedFlag()
{
    DenoiserSettings const& d = *m_engine.denoiserSettings;
    NoiseProfile& p = *m_engine.noiseProfile;
    if (d.windowMode == p.lastWindowMode[0] && d.fftSize == p.lastFftSize)
        p.analysisChanged = p.printIndex != p.lastPrintIndex ? 1 : 0;
    else
        p.analysisChanged = 1;
}

// Returns an empty name when nothing is selected.
std::string CDSP1::SelectedName() const
{
    return m_list->currentIndex() >= 0 ? m_list->currentText().toStdString() : std::string();
}

// Adds only names the list does not hold yet, compared exactly and with case. It can therefore run
// again after a save without doubling entries. Returns 1 when the library reports a default print.
int CDSP1::FillNoisePrintList()
{
    bool hasDefault = false;
    for (const std::string& name : ListNoisePrints(kNoiseSampleName, &hasDefault))
        if (m_list->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            m_list->addItem(QString::fromStdString(name));
    return hasDefault ? 1 : 0;
}

void CDSP1::AddNoisePrintName(const std::string& name)
{
    // The plain and the starred name exclude each other in the list, so adding one first removes
    // the other.
    char const* other = name == "NoisePrint" ? "NoisePrint*" : name == "NoisePrint*" ? "NoisePrint" : nullptr;
    if (other) {
        int const index = m_list->findText(QString::fromLatin1(other), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_list->removeItem(index);
    }
    QString const text = QString::fromStdString(name);
    // The temporary sample's name is not added to the list, and unless it already stands there the
    // selection below stays unchanged.
    if (name != "NoisePrintSampleTemp" && m_list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_list->addItem(text);
    SelectNoisePrintName(name);
}

// Moves the selection only: setCurrentIndex does not send activated, so OnNoisePrintSelected does
// not run and callers load the print themselves. An unknown name changes neither the selection nor
// m_savedIndex.
void CDSP1::SelectNoisePrintName(const std::string& name)
{
    int const index = m_list->findText(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    m_list->setCurrentIndex(index);
    m_savedIndex = index;
}

void CDSP1::SelectStartupNoisePrint()
{
    m_savedIndex = 0;
    m_list->clear();
    int const hasDefault = FillNoisePrintList();
    CFFTParameterStore& store = *m_engine.paramStore;
    char stored[256] = {};
    store.GetDenoiserText("NoisePrintName", stored);
    std::string name = stored;
    std::string const resolved = ResolveNoisePrintName(name);
    // The resolved name is written back, so that the store and the list refer to the same print.
    if (resolved != name) {
        store.SetDenoiserText("NoisePrintName", resolved.c_str());
        name = resolved;
    }
    // The two excluded names stand for a captured print or the engine's own, so they do not take
    // the path that loads a library file.
    if (NoisePrintFileExists(name) && name != "NoisePrint" && name != "NoisePrint*") {
        if (m_captured)
            AddNoisePrintName("NoisePrint");
        // Needed after AddNoisePrintName, which has moved the selection to the captured print.
        SelectNoisePrintName(name);
        m_engine.noiseProfile->printIndex = m_list->currentIndex();
        ProjektInfo* loaded = LoadNoisePrintSample();
        // The print is analysed at startup only when the library has its default print and the
        // file was loaded.
        if (hasDefault && loaded)
            AnalyseNoisePrintProject();
        return;
    }
    // The engine's own print, when it holds one.
    float const* one = store.GetDenoiserBufferByName("NBQKanal1");
    float const* two = store.GetDenoiserBufferByName("NBQKanal2");
    if (!one || !two)
        return;
    // Looks for a value other than zero in the first 1024 of both buffers, so each must hold at
    // least that many. If all are zero there is no print to offer.
    bool any = false;
    for (int k = 0; k < 1024 && !any; ++k)
        any = one[k] != 0.0f || two[k] != 0.0f;
    if (!any)
        return;
    AddNoisePrintName("NoisePrint");
    store.SetDenoiserText("NoisePrintName", "NoisePrint");
}

// Opens the selected library print and makes it current. Returns null when the name gives no path,
// there is no regular file at it, or the project does not open.
ProjektInfo* CDSP1::LoadNoisePrintSample()
{
    // Cleared first, so that a failed load leaves no current print and the delete below leaves no
    // stale pointer here.
    m_current = nullptr;
    std::string const name = SelectedName();
    std::filesystem::path const path = NoisePrintPath(name);
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return nullptr;
    if (m_library) {
        DeleteProjekt(m_library);
        m_library = nullptr;
    }
    m_library = OpenPreviewProjekt(path.string(), false);
    m_current = m_library;
    CAudioEffect* face = m_engine.denoiserFace;
    if (m_current && face && face->GetTypeId() == 200) {
        NoisePrintSettings const s = ReadNoisePrintSettings(name);
        // The settings kept with a print go to the effect only when some were found; otherwise its
        // parameters stay as they are.
        if (s.found) {
            face->SetParameterValue(0, float(s.noiseLevel), true, true);
            face->SetParameterValue(1, float(s.noiseReduction), true, true);
            face->SetParameterValue(28, float(s.humNoiseRatio), true, true);
            face->SetParameterValue(26, float(s.camcorderNoise), true, true);
            face->SetParameterValue(27, float(s.languageOptimized), true, true);
        }
    }
    return m_current;
}

// Analyses m_current with the effect, then renews the copy buffer, the curve and the view. Does
// nothing without both a print and an effect.
void CDSP1::AnalyseNoisePrintProject()
{
    if (!m_current || !m_engine.denoiserFace)
        return;
    {
        // Lives in its own block, so the offline denoiser is destroyed before the copy buffer is
        // released and allocated again.
        CFFTOfflineDenoiser holder(m_engine.denoiserFace);
        holder.RunDenoiserAnalysis(m_current, 0, -1, -1);
    }
    ReleaseSpectrumCopyBuffer(m_engine);
    AllocateSpectrumCopyBuffer(m_engine);
    ApplyNoiseLevelToCurve(m_engine);
    RepaintView();
}

// Switches to the print the user picked: a library name is loaded from its file, while the plain
// or starred name takes the captured print if there is one.
void CDSP1::OnNoisePrintSelected()
{
    m_engine.noiseProfile->printIndex = m_list->currentIndex();
    m_savedIndex = m_list->currentIndex();
    std::string const name = SelectedName();
    CFFTParameterStore& store = *m_engine.paramStore;
    if (name != "NoisePrint" && name != "NoisePrint*") {
        // The name is stored only after the load worked, so the store keeps the earlier name when
        // it fails.
        if (LoadNoisePrintSample()) {
            store.SetDenoiserText("NoisePrintName", name.c_str());
            AnalyseNoisePrintProject();
        }
        // Keeps the captured print in the list. Adding it also selects it, so the user's choice
        // has to be selected again.
        if (m_captured) {
            AddNoisePrintName("NoisePrint");
            SelectNoisePrintName(name);
        }
    } else if (m_captured) {
        m_current = m_captured;
        store.SetDenoiserText("NoisePrintName", "NoisePrint");
        AnalyseNoisePrintProject();
    }
    RefreshControls();
}

// Sets the mode in both settings blocks, which must agree, and updates the flag; the print is not
// analysed here.
void CDSP1::SetWindowMode(int32_t mode)
{
    m_engine.denoiserSettings->windowMode = mode;
    m_engine.spectrumSettings->windowMode = mode;
    UpdateAnalysisChangedFlag();
}

void CDSP1::SetFftSizeChoice(int choice)
{
    int32_t const sizes[3] = { 2048, 4096, 8192 };
    // Anything outside 1 to 3 is ignored, since choice - 1 is used as an index; 2 gives 4096.
    if (choice < 1 || choice > 3)
        return;
    m_engine.noiseProfile->fftSizeChoice = choice;
    m_engine.denoiserSettings->fftSize = sizes[choice - 1];
    // The engine takes the new size before the print is captured again, and the curve follows
    // after that, so each step builds on the new size.
    SetEngineFftSize(m_engine, sizes[choice - 1]);
    UpdateAnalysisChangedFlag();
    if (m_current)
        CaptureNoisePrint(m_engine, m_current, m_current, 2.0f, 0, -1, -1);
    ApplyNoiseLevelToCurve(m_engine);
    RepaintView();
}

// choice has to be 1, 2 or 3, because it is used as an index without a test; 2 stores the code 4.
// The radio buttons pass i + 1.
void CDSP1::SetModeChoice(int choice)
{
    int32_t const codes[3] = { 2, 4, 9 };
    m_engine.noiseProfile->modeChoice = choice;
    m_engine.noiseProfile->modeCode = codes[choice - 1];
}

// Applies the preset for the chosen material and strength. If the engine has none to apply,
// everything stays as it was.
void CDSP1::ApplyQuickSetting()
{
    NoiseProfile const& p = *m_engine.noiseProfile;
    if (!ApplyQuickSettingValues(m_engine, p.material, p.strength))
        return;
    // Reads the size only now, because applying the values may have changed it.
    SetEngineFftSize(m_engine, m_engine.denoiserSettings->fftSize);
    RefreshControls();
    UpdateAnalysisChangedFlag();
    LoadNoiseSampleByName();
}

// Holds forceA at 1 while the buffers are allocated and the print is analysed, and sets it back to
// 0 before the curve is applied.
void CDSP1::LoadNoiseSampleByName()
{
    // The chosen print is analysed again at the new size. Captures keep
    // their own reserved name, so that no library print is written over.
    m_engine.noiseProfile->forceA = 1;
    AllocateEngineBuffers(m_engine);
    if (m_current)
        AnalyseNoisePrintProject();
    m_engine.noiseProfile->forceA = 0;
    // Also serves the case without a current print, where no analysis has updated the curve and
    // the view.
    ApplyNoiseLevelToCurve(m_engine);
    RepaintView();
}

void CDSP1::FreeCapturedNoisePrint()
{
    if (!m_captured)
        return;
    // m_current may point to the same project, so it is cleared before the delete.
    if (m_current == m_captured)
        m_current = nullptr;
    DeleteProjekt(m_captured);
    m_captured = nullptr;
}

void CDSP1::CaptureNoisePrintFromSelection()
{
    // The print to be deleted below may be what is playing, so playback stops first.
    if (Audio().IsPlaying())
        Audio().StopPlayback();
    if (!m_project)
        return;
    // The earlier print was opened from the same file that WriteWave replaces, so it is closed
    // beforehand.
    FreeCapturedNoisePrint();
    int64_t const position = m_project->markedRange.start;
    CFFTParameterStore& store = *m_engine.paramStore;
    // The length counts in ten-thousandths of a second: 2500 is a quarter of a second, and the
    // clamp allows 0.1 to 2.5 seconds.
    int32_t length = store.GetDenoiserValue("AutoLengthFlag") == 1.0f ? 2500 : int32_t(store.GetDenoiserValue("Length"));
    length = std::clamp(length, 1000, 25000);
    KeepProcessing = 1;
    PlayListEntry* object = nullptr;
    for (int32_t t = 0; t < m_project->trackCount && !object; ++t) {
        SampleInfo* track = TrackAt(m_project, t);
        if (!track)
            continue;
        // The node without a successor only marks the end of the list and holds no entry, so the
        // loop stops before it.
        for (ListNode* n = track->playList.head; n && n->succ; n = n->succ) {
            PlayListEntry* entry = AsEntry(n);
            // The end does not belong to an entry: where two entries meet, the marker picks the
            // later one. Otherwise the first hit in track order wins.
            if (entry->sourceTrack && entry->start <= position && position < entry->end) {
                object = entry;
                break;
            }
        }
    }
    // A wave project holds its sound on its tracks themselves.
    PlayListEntry waveObject {};
    // waveObject is local, so object may point to it only within this method. With start and
    // source start at 0, the offset computed below equals the marker position.
    if (!object && m_project->kind == kProjektWave && m_project->trackCount > 0 && TrackAt(m_project, 0)) {
        waveObject.sourceTrack = TrackAt(m_project, 0);
        waveObject.sourceProjekt = m_project;
        waveObject.start = 0;
        waveObject.end = m_project->length;
        waveObject.sourceStart = 0;
        waveObject.sourceEnd = m_project->length;
        if (position >= 0 && position < m_project->length)
            object = &waveObject;
    }
    if (!object) {
        ui::ShowMessageBox("Please select the position to pick the noise sample from with the start marker.",
            "Denoiser", ui::MB_OK);
        return;
    }
    int32_t const rate = object->sourceProjekt && object->sourceProjekt->rate > 0 ? object->sourceProjekt->rate : 44100;
    // Number of frames: 44100 Hz with a length of 2500 gives 11025.
    int64_t const n = int64_t(double(rate) * length * 0.0001);
    // Moves the marker from project time to source time: a marker at 5000 in an object starting at
    // 4000 with source start 300 gives 1300.
    int64_t const o = position - object->start + object->sourceStart;
    std::filesystem::path const path = NoisePrintFolder() / (std::string(kNoiseSampleName) + ".wav");
    bool captured = false;
    // The whole piece must lie within the object's part of the source. Too close to the end,
    // nothing is captured, not even a shorter piece.
    if (o >= object->sourceStart && o + n <= object->sourceEnd) {
        SampleInfo* source = object->sourceTrack;
        int const channels = source->channels == 2 ? 2 : 1;
        std::vector<float> values(size_t(n * channels), 0.0f);
        // o counts frames, while the pointer is placed by single values, hence the factor for the
        // channels.
        VPointer* pointer = CreateSamplePointer(source, o * channels, 1, __FILE__, __LINE__);
        if (pointer) {
            ReadFloatSamples(pointer, values.data(), int64_t(values.size()));
            DeleteVPointer(pointer, __FILE__, __LINE__);
            // Four-byte samples are scaled up to the 16-bit range, so 0.5 becomes 16384. Full
            // scale would give 32768, which the clamp below brings to 32767.
            float const scale = source->memBytesPerSample == 4 ? 32768.0f : 1.0f;
            std::vector<int16_t> samples(values.size());
            for (size_t i = 0; i < values.size(); ++i)
                samples[i] = int16_t(std::clamp(values[i] * scale, -32768.0f, 32767.0f));
            captured = WriteWave(path, samples, channels, rate);
        }
    }
    // KeepProcessing was set to 1 at the start; if it has dropped to 0 since, the file is not
    // opened. It is then set to 1 again for later work.
    if (captured && KeepProcessing)
        m_captured = OpenPreviewProjekt(path.string(), false);
    KeepProcessing = 1;
    AddNoisePrintName("NoisePrint");
    store.SetDenoiserText("NoisePrintName", "NoisePrint");
    m_current = m_captured;
    // Read after AddNoisePrintName, which may have changed both the entries and the selection.
    m_engine.noiseProfile->printIndex = m_list->currentIndex();
    if (m_captured)
        AnalyseNoisePrintProject();
}

// Plays the captured print if it is selected, otherwise the current one, which is loaded first if
// needed.
void CDSP1::ListenToNoisePrint()
{
    ProjektInfo* print = SelectedName() == "NoisePrint" ? m_captured : (m_current ? m_current : LoadNoisePrintSample());
    if (Audio().IsPlaying()) {
        Audio().StopPlayback();
        // For a library print, a click during playback only stops it. The captured print goes on
        // to the lines below and starts again.
        if (print != m_captured)
            return;
    }
    if (print)
        Audio().TogglePlayback(print, 0);
}

// Saves the captured print, keeping its first track locked while the file is written, and then
// adds names new in the library to the list.
void CDSP1::SavePrivateNoisePrint()
{
    if (m_captured) {
        SampleInfo* first = TrackAt(m_captured, 0);
        if (first)
            LockSample(first);
        SaveProjektAs(m_captured, 0, "PrivateNoisePrintSample.hdp");
        if (first)
            UnLockSample(first);
    }
    m_savedIndex = 0;
    FillNoisePrintList();
}

// Brings the flag up to date with the final settings, then clears the open mark before the base
// class closes the dialog.
void CDSP1::accept()
{
    UpdateAnalysisChangedFlag();
    m_engine.controlState->denoiserEditorOpen = 0;
    CMyBeautyDialog::accept();
}

// Clears the open mark like accept, but leaves analysisChanged as it is.
void CDSP1::reject()
{
    m_engine.controlState->denoiserEditorOpen = 0;
    CMyBeautyDialog::reject();
}

} // namespace vistrel
