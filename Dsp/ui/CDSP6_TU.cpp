/*
 * Builds and runs one modal dialog in two forms, a drawable frequency filter or a vocoder, and
 * turns the user's input into changes of the shared spectral editor state. The constructor lays
 * out the widgets for the kind, then resets and analyses the editor, so the graph has curves
 * before the dialog is shown. Clicks arrive in OnCommand and fader moves in OnFader; both write
 * straight into the shared settings, and most commands end in ShowControls, which brings the
 * widgets back in line with them. The vocoder form also gathers possible carriers from a folder
 * and from the open wave projects, and resolves the chosen name to a project when it is played or
 * confirmed. Closing first stops a running preview, and it stores the preset on OK and on Cancel
 * alike.
 */
#include "Dsp/ui/CDSP6_TU.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <strings.h>

#include "Dsp/spectral/SpectralAnalysis.h"
#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/spectral/SpectralFilterPass.h"
#include "Dsp/spectral/VocoderCarrierSettings.h"
#include "Dsp/ui/CFFTFILTERSUBCLASS_TU.h"
#include "Dsp/ui/SpectralFilterGraph.h"
#include "Dsp/ui/SpectralPreview.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tool/DialogItem.h"
#include "controls/tool/TU_Fader.h"
#include "controls/tool/TU_UniButton.h"
#include "editing/ArrangementQueries.h"
#include "editing/ClipboardProjekts.h"
#include "engine/core/EngineState.h"
#include "engine/core/KeepProcessing.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/wave/MediaOpen.h"
#include "engine/wave/SoundImport.h"
#include "platform/ProgramFolder.h"
#include "resources/StringTable.h"

namespace vistrel {

namespace {

    // Gives the object name of a control: its id in decimal. Control() and Fader() search by this
    // name and event() parses it back to a number, so a widget without it is out of their reach.
    QString Id(int id) { return QString::number(id); }

    // Results of GetFileTypeId that OpenCarrierFile knows how to open.
    constexpr int kFileTypeWave = 40;
    constexpr int kFileTypeHdProject = 101;

    // Links a control id to the string table entry shown as its tooltip.
    struct Tip {
        int control;
        uint32_t string;
    };
    // Searched from the front by event(). An id without an entry here is no error: the search goes
    // on with the parent widget.
    constexpr Tip kTips[] = { { 373, 2182 }, { 352, 2183 }, { 705, 2184 }, { 580, 2185 }, { 114, 2186 },
        { 581, 2187 }, { 700, 2188 }, { 701, 2189 }, { 702, 2190 }, { 703, 2191 }, { 704, 2192 }, { 251, 2193 },
        { 351, 2194 }, { 354, 2195 } };

    const char* const kButtonUp = "Bitmaps\\ZRBtn_75_18_u.bmp";
    const char* const kButtonDown = "Bitmaps\\ZRBtn_75_18_d.bmp";

    // Returns a reference to the shared settings, not a copy held by the dialog. A write through
    // it is visible at once to the graph and the analysis, and no earlier state is kept here to go
    // back to.
    SpectralEditSettings& S() { return SpectralEditor().settings; }

    // Cuts at the last dot, so "a.b.wav" becomes "a.b". A name without a dot comes back unchanged.
    std::string StripExtension(const std::string& name)
    {
        size_t const dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    }

    // Ignores case and accepts the project's name with or without its extension, but does not
    // strip the name asked for: a project "Choir.wav" matches "choir" and "choir.wav", while a
    // project "Choir" does not match "choir.wav".
    bool NameMatches(const ProjektInfo* p, const std::string& name)
    {
        return strcasecmp(p->name, name.c_str()) == 0 || strcasecmp(StripExtension(p->name).c_str(), name.c_str()) == 0;
    }

    std::filesystem::path CarrierFolder() { return ProgramFolder() / "vocoder"; }

} // namespace

// A kind other than the vocoder is taken as the drawable filter, for the template and for m_kind
// alike. The order matters: the build step creates m_graph, which the callback and
// InitialiseEditor both use without a null test.
CDSP6_TU::CDSP6_TU(ProjektInfo* project, int kind, QWidget* parent)
    : CMyBeautyDialog(kind == kSpectralVocoder ? kVocoderTemplate : kDrawableFilterTemplate, parent)
    , m_project(project)
    , m_kind(kind == kSpectralVocoder ? kSpectralVocoder : kSpectralDrawableFilter)
{
    setWindowTitle(m_kind == kSpectralVocoder ? QStringLiteral("Vocoder") : QStringLiteral("Drawable filter"));
    ApplySkinnedDialogLook(*this);
    if (m_kind == kSpectralVocoder)
        BuildVocoder();
    else
        BuildDrawableFilter();
    m_graph->SetChangedCallback([this] { UpdateFaderTexts(); });
    InitialiseEditor();
}

// Settings that are still open get their closing step here too, for the case that the dialog goes
// away without passing through accept() or reject().
CDSP6_TU::~CDSP6_TU()
{
    if (m_advanced)
        m_advanced->CloseStep();
}

// Null when the current form has no such control. The two forms share most methods, so callers
// test the result instead of asking for the kind.
QWidget* CDSP6_TU::Control(int id) const { return findChild<QWidget*>(Id(id)); }

TU_Fader* CDSP6_TU::Fader(int id) const { return findChild<TU_Fader*>(Id(id)); }

// Reads the text label that AddFader places under the fader; empty when this form has no fader
// with that id.
QString CDSP6_TU::FaderText(int id) const
{
    auto* label = findChild<QLabel*>(QStringLiteral("value%1").arg(id));
    return label ? label->text() : QString();
}

// Creates just a label that holds the place, the id and the caption. The build methods later put a
// TU_UniButton on it through SubclassDialogItem, so an id added here must also appear in their
// closing loop to become a button.
QWidget* CDSP6_TU::AddSkinButton(int id, const QString& caption)
{
    auto* placeholder = new QLabel(caption, this);
    placeholder->setObjectName(Id(id));
    placeholder->setFixedSize(92, 18);
    return placeholder;
}

// Stacks caption, fader and value text in one column. The column is added to the parent's layout
// only if that is a box layout, so the parent must get its row or column layout before this is
// called.
TU_Fader* CDSP6_TU::AddFader(int id, int maximum, int value, const QString& caption, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* name = new QLabel(caption, parent);
    name->setAlignment(Qt::AlignHCenter);
    auto* placeholder = new QLabel(parent);
    placeholder->setObjectName(Id(id));
    placeholder->setFixedSize(18, 150);
    auto* valueText = new QLabel(parent);
    // The "value" prefix keeps this label apart from the fader's own id. UpdateFaderTexts and
    // FaderText find it by this name, and event() skips it because the name is not a number.
    valueText->setObjectName(QStringLiteral("value%1").arg(id));
    valueText->setAlignment(Qt::AlignHCenter);
    valueText->setMinimumWidth(58);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(placeholder, 0, Qt::AlignHCenter);
    column->addWidget(valueText, 0, Qt::AlignHCenter);
    if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
        box->addLayout(column);
    // The placeholder must already carry the id at this point, as the id is all that tells
    // SubclassDialogItem which item to take over.
    auto* fader = new TU_Fader;
    SubclassDialogItem(fader, this, id);
    fader->setFixedSize(18, 150);
    fader->Create(id, maximum, value, 0, value, this, "Bitmaps\\ZRFader_ThumbV.bmp", "Bitmaps\\ZRFader_ThumbV.bmp",
        "Bitmaps\\ZRFadeBK_18_150.bmp", 0);
    fader->SetThumbSize(18, 10);
    return fader;
}

// Lays out the graph with its scroll bars, the option groups and the command buttons on the left,
// and the skin buttons with the volume fader on the right. The scroll bars are connected last,
// after their ranges are set, so that the setup itself writes nothing into the settings.
void CDSP6_TU::BuildDrawableFilter()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);

    auto* left = new QVBoxLayout;
    auto* sketch = new QLabel(QStringLiteral("Sketch pad for frequency response"), this);
    sketch->setObjectName(Id(kSpecGraphLabel));
    left->addWidget(sketch);
    auto* graphBox = new QGroupBox(QStringLiteral("Filter-Picture"), this);
    auto* graphGrid = new QGridLayout(graphBox);
    graphGrid->setContentsMargins(6, 6, 6, 6);
    m_graph = new SpectralFilterGraph(graphBox);
    m_graph->setObjectName(Id(kSpecGraph));
    m_graph->setMinimumSize(520, 230);
    graphGrid->addWidget(m_graph, 0, 0);
    m_zoomY = new QScrollBar(Qt::Vertical, graphBox);
    m_zoomY->setObjectName(Id(kSpecZoomY));
    m_zoomY->setRange(0, 1000);
    m_zoomYFilter = new QScrollBar(Qt::Vertical, graphBox);
    m_zoomYFilter->setObjectName(Id(kSpecZoomYFilter));
    m_zoomYFilter->setRange(0, 1000);
    graphGrid->addWidget(m_zoomY, 0, 1);
    graphGrid->addWidget(m_zoomYFilter, 0, 2);
    m_scrollX = new QScrollBar(Qt::Horizontal, graphBox);
    m_scrollX->setObjectName(Id(kSpecScrollX));
    // Ten bar steps make one unit of Scrollx, which runs from 0 to 1000.
    m_scrollX->setRange(0, 10000);
    graphGrid->addWidget(m_scrollX, 1, 0);
    left->addWidget(graphBox, 1);

    // The radio groups under the graph.
    auto* options = new QHBoxLayout;
    // Makes one titled group of radio buttons. The box is the parent of its buttons, and automatic
    // exclusion works among buttons with the same parent, so a choice in one group leaves the
    // others alone.
    auto group = [&](const QString& title, std::initializer_list<std::pair<int, const char*>> items) {
        auto* box = new QGroupBox(title, this);
        auto* column = new QVBoxLayout(box);
        column->setSpacing(1);
        column->setContentsMargins(6, 4, 6, 4);
        for (const auto& [id, text] : items) {
            auto* radio = new QRadioButton(QString::fromUtf8(text), box);
            radio->setObjectName(Id(id));
            radio->setAutoExclusive(true);
            column->addWidget(radio);
            // The clicked signal comes from the user and not from setChecked(), so ShowControls
            // can set the buttons without running commands again. The id is captured by value
            // because the loop variable is gone when the click comes.
            connect(radio, &QRadioButton::clicked, this, [this, id = id] { OnCommand(id); });
        }
        options->addWidget(box);
    };
    group(QStringLiteral("Curve"), { { kSpecStatic, "Static " }, { kSpecDynamicStart, "Dynamic Start" },
                                       { kSpecDynamicEnd, "Dynamic End" } });
    group(QStringLiteral("Edit"), { { kSpecEditAnalyse, "Analyse" }, { kSpecEditFilter, "Filter" },
                                      { kSpecEditDirect, "Direct/  Match" } });
    group(QStringLiteral("Draw"), { { kSpecDrawLines, "Lines" }, { kSpecDrawBars, "Bars" } });
    group(QStringLiteral("Level"), { { kSpecLevelLinear, "Linear" }, { kSpecLevelDb, "dB" } });
    group(QStringLiteral("Frequency"), { { kSpecFreqLinear, "Linear" }, { kSpecFreqLog, "Log" } });
    group(QStringLiteral("Labels"), { { kSpecLabelsHz, "Hz" }, { kSpecLabelsNotes, "Notes" } });
    left->addLayout(options);
    auto* zoomRow = new QHBoxLayout;
    for (auto [id, text] : { std::pair { kSpecZoomIn, "In" }, std::pair { kSpecZoomOut, "Out" },
             std::pair { kSpecZoomAll, "All" }, std::pair { kSpecZoomMax, "Max" } }) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(Id(id));
        // Push buttons in a QDialog are auto-default unless told otherwise; without this the Enter
        // key could press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id = id] { OnCommand(id); });
        zoomRow->addWidget(b);
    }
    zoomRow->addStretch(1);
    for (auto [id, text] : { std::pair { kSpecAnalyseToFilter, "Analyze->Filter" },
             std::pair { kSpecInvert, "Invert. Filter" }, std::pair { kSpecAnalyseAll, "Analyze All" },
             std::pair { kSpecSettings, " Settings..." }, std::pair { kSpecLoad, "Load" },
             std::pair { kSpecSave, "Save" } }) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(Id(id));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, id = id] { OnCommand(id); });
        zoomRow->addWidget(b);
    }
    left->addLayout(zoomRow);
    outer->addLayout(left, 1);

    // The column of skin buttons and the volume fader.
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    auto* sweep = new QCheckBox(QStringLiteral("Sweep mode"), this);
    sweep->setObjectName(Id(kSpecSweep));
    connect(sweep, &QCheckBox::clicked, this, [this] { OnCommand(kSpecSweep); });
    right->addWidget(sweep);
    for (auto [id, text] : { std::pair { kSpecStartCurve, "Start curve " }, std::pair { kSpecEndCurve, "End curve" },
             std::pair { kSpecAvoidClipping, "Avoid Clipping" }, std::pair { kSpecReset, "Reset" } })
        right->addWidget(AddSkinButton(id, QString::fromUtf8(text)));
    auto* volumeBox = new QGroupBox(QStringLiteral("Volume"), this);
    volumeBox->setObjectName(QStringLiteral("712"));
    auto* volumeRow = new QHBoxLayout(volumeBox);
    volumeRow->setContentsMargins(4, 4, 4, 4);
    right->addWidget(volumeBox);
    // The scale has 0 dB at position 40, since OnFader subtracts 40: the range 0 to 60 means -40
    // to +20 dB, and the fader starts at 0 dB.
    AddFader(kSpecVolume, 60, 40, QStringLiteral("FVolume"), volumeBox);
    right->addStretch(1);
    for (auto [id, text] : { std::pair { kSpecTest, "Test" }, std::pair { kSpecHelp, "Help" }, std::pair { 1, "OK" },
             std::pair { 2, "Cancel" } })
        right->addWidget(AddSkinButton(id, QString::fromUtf8(text)));
    outer->addLayout(right);

    for (int id : { kSpecStartCurve, kSpecEndCurve, kSpecAvoidClipping, kSpecReset, kSpecTest, kSpecHelp, 1, 2 }) {
        auto* button = new TU_UniButton;
        // The caption has to be read before the next line, while the placeholder label still
        // stands for this id.
        QString const caption = DialogItemText(Control(id));
        SubclassDialogItem(button, this, id);
        button->setFixedSize(92, 18);
        button->Setup(id, { kButtonUp, kButtonDown, {}, {} }, caption.toStdString(), kTUButtonShadow | kTUButtonStretch);
    }
    // The bar runs against the setting: position 0 gives Scrollx 1000, position 2500 gives 750 and
    // position 10000 gives 0. ShowControls and ApplyZoomStep use the inverse formula, so a change
    // here must be made there as well.
    connect(m_scrollX, &QScrollBar::valueChanged, this, [this](int v) {
        S().Scrollx = 1000.0f - float(v) * 0.1f;
        RepaintGraphIfChanged();
    });
    // A vertical bar has its minimum at the top, so the subtraction makes the top position the
    // largest value, 1000. The volume correction is applied before the repaint so that the graph
    // draws the corrected curves.
    connect(m_zoomY, &QScrollBar::valueChanged, this, [this](int v) {
        S().Zoomy = int16_t(1000 - v);
        ApplyVolumeCorrection();
        RepaintGraphIfChanged();
    });
    connect(m_zoomYFilter, &QScrollBar::valueChanged, this, [this](int v) {
        S().Zoomy_Filter = float(1000 - v);
        ApplyVolumeCorrection();
        RepaintGraphIfChanged();
    });
}

// Lays out the correction graph, the carrier list with its play buttons, and six faders. This form
// has no scroll bars, radio groups or zoom buttons, which is why the shared methods test for those
// controls before using them.
void CDSP6_TU::BuildVocoder()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);

    auto* filter = new QGroupBox(QStringLiteral("Filter"), this);
    filter->setObjectName(QStringLiteral("713"));
    auto* filterColumn = new QVBoxLayout(filter);
    auto* sketch = new QLabel(QStringLiteral("Frequency correction (filter function sketch pad)"), filter);
    sketch->setObjectName(Id(kSpecGraphLabel));
    filterColumn->addWidget(sketch);
    auto* graphBox = new QGroupBox(QStringLiteral("Filter graph (dB/ Hz)"), filter);
    auto* graphLayout = new QVBoxLayout(graphBox);
    graphLayout->setContentsMargins(6, 6, 6, 6);
    m_graph = new SpectralFilterGraph(graphBox);
    m_graph->setObjectName(Id(kSpecGraph));
    m_graph->setMinimumSize(420, 230);
    graphLayout->addWidget(m_graph);
    filterColumn->addWidget(graphBox, 1);
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    resetRow->addWidget(AddSkinButton(kSpecReset, QStringLiteral("Reset")));
    resetRow->addStretch(1);
    filterColumn->addLayout(resetRow);
    outer->addWidget(filter, 1);

    auto* carrier = new QGroupBox(QStringLiteral("Carrier signal"), this);
    auto* carrierColumn = new QVBoxLayout(carrier);
    auto* sample = new QGroupBox(QStringLiteral("Sample"), carrier);
    auto* sampleRow = new QVBoxLayout(sample);
    m_carriers = new QComboBox(sample);
    m_carriers->setObjectName(Id(kSpecCarrierList));
    m_carriers->setMinimumWidth(180);
    sampleRow->addWidget(m_carriers);
    auto* playRow = new QHBoxLayout;
    playRow->addWidget(AddSkinButton(kSpecPlayOriginal, QStringLiteral("Modulator")));
    playRow->addWidget(AddSkinButton(kSpecCarrierPlay, QStringLiteral("Carrier")));
    sampleRow->addLayout(playRow);
    sampleRow->addWidget(new QLabel(QStringLiteral("Play sample"), sample));
    carrierColumn->addWidget(sample);
    auto* faders = new QWidget(carrier);
    // This row must exist before the AddFader calls below, which append their columns to the
    // layout of their parent.
    auto* faderRow = new QHBoxLayout(faders);
    faderRow->setContentsMargins(0, 0, 0, 0);
    carrierColumn->addWidget(faders);
    outer->addWidget(carrier);
    AddFader(kSpecVolume, 60, 40, QStringLiteral("Volume"), faders);
    AddFader(kSpecSmoothing, 100, 10, QStringLiteral("Smoothing"), faders);
    AddFader(kSpecNoise, 40, 0, QStringLiteral("Noise"), faders);
    AddFader(kSpecPulses, 40, 0, QStringLiteral("Pulses"), faders);
    AddFader(kSpecPitch, 4800, 1200, QStringLiteral("Pitch"), faders);
    AddFader(kSpecSample, 50, 40, QStringLiteral("Sample"), faders);

    auto* right = new QVBoxLayout;
    right->addStretch(1);
    for (auto [id, text] : { std::pair { kSpecTest, "Test" }, std::pair { kSpecHelp, "Help" }, std::pair { 1, "OK" },
             std::pair { 2, "Cancel" } })
        right->addWidget(AddSkinButton(id, QString::fromUtf8(text)));
    outer->addLayout(right);
    for (int id : { kSpecReset, kSpecPlayOriginal, kSpecCarrierPlay, kSpecTest, kSpecHelp, 1, 2 }) {
        auto* button = new TU_UniButton;
        QString const caption = DialogItemText(Control(id));
        SubclassDialogItem(button, this, id);
        button->setFixedSize(92, 18);
        button->Setup(id, { kButtonUp, kButtonDown, {}, {} }, caption.toStdString(), kTUButtonShadow | kTUButtonStretch);
    }
}

// Brings the shared editor to a known start in a fixed order: defaults of the kind, old buffers
// dropped, sample rate, curves, analysis, preset, and then flat gain curves. The settings belong
// to the whole program, so whatever an earlier dialog left in them is replaced here.
void CDSP6_TU::InitialiseEditor()
{
    SpectralEditorState& editor = SpectralEditor();
    KeepProcessing = 1;
    // The defaults of the kind; the vocoder's carrier record starts anew.
    ApplySpectralDefaults(m_kind);
    if (m_kind == kSpectralVocoder)
        ResetVocoderCarrier();
    editor.analysisMax = 0.0f;
    editor.analysisMin = 0.0f;
    SpectralPass().state = kPassSingleRun;
    SpectralPass().preview = false;
    // The old buffers go before the sample rate and the resolution are settled; the flag tells the
    // editor that the next allocation is the first one again.
    FreeSpectralBuffers();
    editor.firstAllocationPending = true;
    ProjektInfo* wave = m_project;
    // A slideshow project is not itself the audio source: if its selected object has a source
    // project, the rate is taken from that one.
    if (m_project && m_project->kind == kProjektSlideshow)
        if (PlayListEntry* object = GetSelectedObject(m_project, nullptr); object && object->sourceProjekt)
            wave = object->sourceProjekt;
    // Falls back to 44100 without a project or with a rate of zero or less, so later frequency
    // calculations have a positive rate.
    editor.sampleRate = wave && wave->rate > 0 ? wave->rate : 44100;
    ClearDrawBuffer(m_graph->Stroke());
    // The curves exist even when there is nothing to analyse.
    ResizeSpectralCurves();
    AnalyseSpectralSets(m_project);
    S().Mode = 1;
    // The first opening stays with the defaults set above; later openings load the preset over
    // them. That can change settings the analysis has just used, hence the comparison that
    // follows.
    if (!editor.firstOpening)
        LoadSpectralPreset({}, nullptr);
    editor.firstOpening = false;
    // The preset's resolution may differ from the analysed one.
    if (editor.curveSize != S().Resolution || SpectralSettingsChanged()) {
        ResizeSpectralCurves();
        AnalyseSpectralSets(m_project);
    }
    // Must come after the last analysis, from whose result the curves are derived.
    DeriveCurvesForEditMode();
    ResetVolumeAndCurve();
    // ResetGainCurve takes no argument and acts on the curve that Mode selects, so Mode is stepped
    // through static, dynamic start and dynamic end to reset all three. Afterwards it is put back
    // to 1, the static curve, which matches the sweep being off.
    for (int m = 1; m <= 3; ++m) {
        S().Mode = int16_t(m);
        ResetGainCurve();
    }
    S().Mode = 1;
    m_sweep = false;
    m_initialised = true;
    UpdateFaderTexts();
}

// Sets the volume to 0 dB, which is fader position 40, and resets the gain curve of the current
// mode only; InitialiseEditor does the other modes itself. Without allocated curves just the
// volume part is done.
void CDSP6_TU::ResetVolumeAndCurve()
{
    S().Volold = 1.0f;
    S().Vol = 0.0f;
    if (TU_Fader* volume = Fader(kSpecVolume))
        volume->SetValue(40, true);
    ApplyVolumeCorrection();
    if (SpectralEditor().curvesAllocated) {
        ClearDrawBuffer(m_graph->Stroke());
        ResetGainCurve();
        Repaint();
    }
}

// The controls are filled on every show and not in the constructor, so the carrier list reflects
// the folder and the open projects at that moment.
void CDSP6_TU::showEvent(QShowEvent* event)
{
    ShowControls();
    if (m_kind == kSpectralVocoder)
        FillCarrierList();
    CMyBeautyDialog::showEvent(event);
}

// Copies the settings into the widgets and never the other way round. OnCommand calls it after a
// change, so rules that tie controls together, such as notes needing the logarithmic scale, are
// kept in this one place.
void CDSP6_TU::ShowControls()
{
    const SpectralEditSettings& s = S();
    // Qt refuses to uncheck the checked button of an exclusive group directly. Checking the right
    // one clears the old one, so the order of the calls below does not matter.
    auto check = [this](int id, bool on) {
        if (auto* r = qobject_cast<QAbstractButton*>(Control(id)))
            r->setChecked(on);
    };
    check(kSpecStatic, s.Mode == 1);
    check(kSpecDynamicStart, s.Mode == 2);
    check(kSpecDynamicEnd, s.Mode == 3);
    check(kSpecDrawLines, s.Drawmode == 1);
    check(kSpecDrawBars, s.Drawmode == 2);
    check(kSpecFreqLinear, s.Freq_lin_vs_log == 1);
    check(kSpecFreqLog, s.Freq_lin_vs_log == 2);
    check(kSpecLevelLinear, s.dB_lin_vs_log == 1);
    check(kSpecLevelDb, s.dB_lin_vs_log == 2);
    check(kSpecLabelsHz, s.Notes_vs_kHz == 1);
    check(kSpecLabelsNotes, s.Notes_vs_kHz == 2);
    check(kSpecEditAnalyse, s.Edit_Mode == 1);
    check(kSpecEditFilter, s.Edit_Mode == 2);
    check(kSpecEditDirect, s.Edit_Mode == 3);
    check(kSpecSweep, m_sweep);
    // This choice is shown but cannot be clicked in either state of the settings.
    if (QWidget* analyse = Control(kSpecEditAnalyse))
        analyse->setEnabled(false);
    // Note labels are offered on the logarithmic frequency scale only.
    if (QWidget* notes = Control(kSpecLabelsNotes))
        notes->setEnabled(s.Freq_lin_vs_log == 2);
    // Analysing the whole range applies to the static curve, and there is no point in repeating it
    // while its result is still in place.
    if (QWidget* all = Control(kSpecAnalyseAll))
        all->setEnabled(s.Mode == 1 && !SpectralEditor().wholeRangeAnalysed);
    if (m_zoomY) {
        // Unlike clicked, valueChanged is also sent for changes made by code. Without the blockers
        // each setValue would write the position, rounded to a whole step, back into the settings.
        QSignalBlocker b1(m_zoomY), b2(m_zoomYFilter), b3(m_scrollX);
        m_zoomY->setValue(1000 - s.Zoomy);
        m_zoomYFilter->setValue(1000 - int(s.Zoomy_Filter));
        // Inverse of the scroll handler: Scrollx 750 gives (1000 - 750) * 10 = 2500.
        m_scrollX->setValue(int((1000.0f - s.Scrollx) * 10.0f));
    }
    Repaint();
}

// Volume is rounded to the nearest dB while the carrier levels are cut towards zero: -3.6 shows as
// -4 for the volume and as -3 for the noise. The carrier texts come from the stored values, not
// from the fader positions.
void CDSP6_TU::UpdateFaderTexts()
{
    auto set = [this](int id, const QString& text) {
        if (auto* label = findChild<QLabel*>(QStringLiteral("value%1").arg(id)))
            label->setText(text);
    };
    set(kSpecVolume, QStringLiteral("%1 dB").arg(int(std::lround(S().Vol))));
    if (m_kind != kSpectralVocoder)
        return;
    const VocoderCarrierSettings& vc = VocoderCarrier();
    set(kSpecSmoothing, QString::number(vc.smoothing));
    set(kSpecNoise, QStringLiteral("%1 dB").arg(int(vc.noiseDb)));
    set(kSpecPulses, QStringLiteral("%1 dB").arg(int(vc.pulseDb)));
    set(kSpecSample, QStringLiteral("%1 dB").arg(int(vc.sampleDb)));
    set(kSpecPitch, QStringLiteral("%1 Hz").arg(vc.pitch, 0, 'f', 1));
}

void CDSP6_TU::Repaint()
{
    if (m_graph)
        m_graph->update();
}

// Keeps the bars from causing repaints when the move left the settings as they were, or when there
// are no curves to draw.
void CDSP6_TU::RepaintGraphIfChanged()
{
    if (SpectralEditor().curvesAllocated && SpectralSettingsChanged())
        Repaint();
}

// Does nothing unless the settings differ from those last used. The new analysis replaces one of
// the whole range, so the flag is cleared and its button is offered again for the static curve.
void CDSP6_TU::ReanalyseIfChanged()
{
    if (!SpectralSettingsChanged())
        return;
    AnalyseSpectralSets(m_project);
    SpectralEditor().wholeRangeAnalysed = false;
    if (QWidget* all = Control(kSpecAnalyseAll))
        all->setEnabled(S().Mode == 1);
    DeriveCurvesForEditMode();
    SpectralEditor().curveSize = S().Resolution;
    Repaint();
}

// Counterpart of the settings command in OnCommand: forgets the closed dialog, so that the next
// click makes a new one, and enables again the two buttons that were blocked meanwhile.
void CDSP6_TU::AdvancedSettingsClosed()
{
    m_advanced = nullptr;
    for (int id : { 1, kSpecSettings })
        if (QWidget* w = Control(id))
            w->setEnabled(true);
}

// Turns a step from 0 to 10 into a zoom value, in hundreds on the linear scale and in powers of
// two on the logarithmic one: step 3 gives 300 or 8. Steps outside the range are clamped, so
// zooming in at 10 or out at 0 keeps the step.
void CDSP6_TU::ApplyZoomStep(int step)
{
    m_zoomStep = std::clamp(step, 0, 10);
    // Must be read before Zoomx changes, because the search below tries to find this view's first
    // bin again.
    SpectralGraphView const before = m_graph->CurrentView();
    int zoom = S().Freq_lin_vs_log == 1 ? int(100 * m_zoomStep) : int(std::pow(2.0, m_zoomStep));
    // Step 0 on the logarithmic scale gives 2^0 = 1, which means no zoom and is stored as 0, as on
    // the linear scale.
    if (zoom == 1)
        zoom = 0;
    // The clamp matters at the top: step 10 on the logarithmic scale gives 1024 and is stored as
    // 1000.
    S().Zoomx = int16_t(std::clamp(zoom, 0, 1000));
    // The first visible bin stays in place.
    if (S().Zoomx == 0) {
        S().Scrollx = 0.0f;
    } else {
        // The scroll position is found by trial instead of by inverting the view formula: each
        // whole value from 0 to 1000 is set and the resulting first bin is compared with the old
        // one. Of equally good positions the lowest wins. CurrentView() must therefore follow the
        // settings at once and stay cheap, as it runs 1001 times.
        double best = 0.0, bestError = 1e300;
        for (int x = 0; x <= 1000; x += 1) {
            S().Scrollx = float(x);
            double const e = std::abs(m_graph->CurrentView().first - before.first);
            if (e < bestError) {
                bestError = e;
                best = x;
            }
        }
        S().Scrollx = float(std::min(best, 1000.0));
    }
    // Blocked because the bar's handler would write the position back to Scrollx.
    if (m_scrollX) {
        QSignalBlocker block(m_scrollX);
        m_scrollX->setValue(int((1000.0f - S().Scrollx) * 10.0f));
    }
    Repaint();
}

void CDSP6_TU::Command(int id) { OnCommand(id); }

// Single entry for buttons, radio buttons and Command(). A case that breaks has changed something
// the controls show and goes on to ShowControls; a case that returns has closed the dialog,
// started or stopped sound, or left the shown settings alone.
void CDSP6_TU::OnCommand(int id)
{
    SpectralEditSettings& s = S();
    SpectralEditorState& editor = SpectralEditor();
    auto checked = [this](int control) {
        auto* b = qobject_cast<QAbstractButton*>(Control(control));
        return b && b->isChecked();
    };
    switch (id) {
    case 1:
        accept();
        return;
    case 2:
        reject();
        return;
    case kSpecTest:
        StartSpectralTest(*this, m_project, m_kind);
        return;
    case kSpecPlayOriginal:
    case kSpecCarrierPlay:
        // Both play buttons act as a stop while anything is playing, whichever of them started it;
        // a second click is then needed to hear the other signal.
        if (Audio().IsPlaying()) {
            Audio().StopPlayback();
            return;
        }
        if (id == kSpecCarrierPlay) {
            // The list text is resolved anew at each click, so a changed choice takes effect
            // without a handler on the list.
            if (SelectCarrier() && VocoderCarrier().carrier)
                Audio().StartPlayback(VocoderCarrier().carrier, false);
        } else {
            PlaySpectralSource(m_project);
        }
        return;
    case kSpecReset:
        ResetVolumeAndCurve();
        break;
    case kSpecAvoidClipping:
        PreventClipping();
        break;
    case kSpecAnalyseToFilter:
        AnalysisToFilter();
        break;
    case kSpecInvert:
        InvertGainCurve();
        break;
    case kSpecAnalyseAll:
        KeepProcessing = 1;
        editor.analysisMax = 0.0f;
        // The button is blocked and the flag set only on success, so a failed or interrupted
        // analysis can be started again.
        if (AnalyseProjektRange(m_project, 0)) {
            if (QWidget* all = Control(kSpecAnalyseAll))
                all->setEnabled(false);
            editor.wholeRangeAnalysed = true;
            DeriveStaticTarget();
        }
        break;
    case kSpecStatic:
    case kSpecDynamicStart:
    case kSpecDynamicEnd:
        // Relies on the three ids being consecutive and in the order of the modes 1 to 3. The edit
        // and draw modes below are calculated the same way.
        s.Mode = int16_t(id - kSpecStatic + 1);
        if (QWidget* all = Control(kSpecAnalyseAll))
            all->setEnabled(s.Mode == 1 && !editor.wholeRangeAnalysed);
        break;
    case kSpecStartCurve:
    case kSpecEndCurve:
        // Choosing one of the two curves implies a sweep, so sweep mode is switched on along with
        // it; ShowControls then ticks the check box.
        s.Mode = id == kSpecStartCurve ? 2 : 3;
        m_sweep = true;
        break;
    case kSpecSweep:
        // The box has already changed its state when clicked arrives, so this reads the new value.
        // Switching on begins with the start curve, switching off returns to the static one.
        m_sweep = checked(kSpecSweep);
        s.Mode = m_sweep ? 2 : 1;
        break;
    case kSpecEditAnalyse:
    case kSpecEditFilter:
    case kSpecEditDirect:
        s.Edit_Mode = int16_t(id - kSpecEditAnalyse + 1);
        DeriveCurvesForEditMode();
        break;
    case kSpecDrawLines:
    case kSpecDrawBars:
        s.Drawmode = int16_t(id - kSpecDrawLines + 1);
        break;
    case kSpecLevelLinear:
        s.dB_lin_vs_log = 1;
        break;
    case kSpecLevelDb:
        s.dB_lin_vs_log = 2;
        break;
    case kSpecFreqLinear:
        s.Freq_lin_vs_log = 1;
        // The linear scale has no note labels, so they fall back to Hz. m_notesChosen is left
        // alone, and going back to the logarithmic scale brings the notes back if the user had
        // chosen them.
        s.Notes_vs_kHz = 1;
        // The same step means another zoom value on the other scale, so it is converted again.
        ApplyZoomStep(m_zoomStep);
        break;
    case kSpecFreqLog:
        s.Freq_lin_vs_log = 2;
        if (m_notesChosen)
            s.Notes_vs_kHz = 2;
        ApplyZoomStep(m_zoomStep);
        break;
    case kSpecLabelsHz:
    case kSpecLabelsNotes:
        s.Notes_vs_kHz = int16_t(id == kSpecLabelsHz ? 1 : 2);
        m_notesChosen = id == kSpecLabelsNotes;
        break;
    case kSpecZoomIn:
        ApplyZoomStep(m_zoomStep + 1);
        break;
    case kSpecZoomOut:
        ApplyZoomStep(m_zoomStep - 1);
        break;
    case kSpecZoomAll:
    case kSpecZoomMax: {
        // A second press undoes the first: from step 3, Max saves 3 and goes to 10, and Max again
        // returns to 3. Pressing All while at 10 is not an undo; it saves 10 and goes to 0.
        int const target = id == kSpecZoomAll ? 0 : 10;
        if (m_zoomSaved && m_zoomStep == target) {
            m_zoomSaved = false;
            ApplyZoomStep(m_savedZoomStep);
        } else {
            m_savedZoomStep = m_zoomStep;
            m_zoomSaved = true;
            ApplyZoomStep(target);
        }
        break;
    }
    case kSpecSettings:
        // One settings dialog at a time. It is shown without blocking this one, so OK and the
        // settings button are disabled until AdvancedSettingsClosed enables them.
        if (!m_advanced) {
            m_advanced = new CFFTFILTERSUBCLASS_TU(this, m_project);
            m_advanced->show();
            for (int control : { 1, kSpecSettings })
                if (QWidget* w = Control(control))
                    w->setEnabled(false);
        }
        return;
    case kSpecLoad:
        LoadSpectralPreset({}, nullptr);
        // A preset may bring settings that no longer fit the analysed data, so this must follow
        // the load.
        ReanalyseIfChanged();
        break;
    case kSpecSave:
        SaveSpectralPreset();
        return;
    default:
        return;
    }
    ShowControls();
}

// Takes the raw fader position. For the volume, position 46 becomes 46 - 40 = 6 dB; the carrier
// faders hand their position to helpers that work on the carrier record.
void CDSP6_TU::OnFader(int id, int value)
{
    VocoderCarrierSettings& vc = VocoderCarrier();
    switch (id) {
    case kSpecVolume:
        // The gain curves follow the fader whether or not the graph was
        // painted since the last move.
        S().Vol = float(value - 40);
        ApplyVolumeCorrection();
        Repaint();
        break;
    case kSpecSmoothing:
        vc.smoothing = value;
        break;
    case kSpecNoise:
        SetCarrierLevel(value, vc.noiseFader, vc.noiseDb, vc.noiseFactor);
        break;
    case kSpecPulses:
        SetCarrierLevel(value, vc.pulseFader, vc.pulseDb, vc.pulseFactor);
        break;
    case kSpecSample:
        SetCarrierLevel(value, vc.sampleFader, vc.sampleDb, vc.sampleFactor);
        break;
    case kSpecPitch:
        SetCarrierPitch(value);
        break;
    default:
        return;
    }
    if (SpectralSettingsChanged()) {
        ApplyVolumeCorrection();
        Repaint();
    }
    // Last, since the texts are read from the values stored above.
    UpdateFaderTexts();
}

// The skin controls report through window messages instead of Qt signals: a fader sends its id and
// position, a button a command with its id in the low word and the click code in the high word. OK
// and Cancel arrive this way as ids 1 and 2. Other messages go to the base class.
ui::LRESULT CDSP6_TU::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == UM_TUFADER_VCHANGED) {
        OnFader(int(wParam), int(lParam));
        return 0;
    }
    if (message == ui::WM_COMMAND && ui::HIWORD(wParam) == TU_BN_CLICKED) {
        OnCommand(int(ui::LOWORD(wParam)));
        return 0;
    }
    return CMyBeautyDialog::WindowProc(message, wParam, lParam);
}

// Space starts the test from the keyboard and is not passed on. A focused child that handles the
// key itself receives it first, so this runs when none did.
void CDSP6_TU::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        StartSpectralTest(*this, m_project, m_kind);
        return;
    }
    CMyBeautyDialog::keyPressEvent(event);
}

// Walks from the widget under the pointer up through its parents until one has an entry in the tip
// table, so a part of a control can show the tip of its container. Names that are not numbers are
// passed over.
bool CDSP6_TU::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QWidget* child = childAt(help->pos());
        while (child && child != this) {
            bool ok = false;
            int const id = child->objectName().toInt(&ok);
            if (ok)
                for (const Tip& tip : kTips)
                    if (tip.control == id) {
                        // If the string cannot be loaded nothing is shown, but the event still
                        // counts as handled.
                        if (auto text = res::LoadString(tip.string))
                            QToolTip::showText(help->globalPos(), QString::fromStdString(*text), child);
                        return true;
                    }
            child = child->parentWidget();
        }
        QToolTip::hideText();
        return true;
    }
    return CMyBeautyDialog::event(event);
}

// False when the preview is still playing after the request to stop. accept() and reject() then
// return early and leave the dialog open.
bool CDSP6_TU::StopPreview()
{
    if (SpectralPreviewPlaying())
        StopSpectralPreview();
    return !SpectralPreviewPlaying();
}

// Leaves the shared state ready for the caller: a single run without preview and with t at 1. The
// spectral buffers are kept, unlike in reject().
void CDSP6_TU::accept()
{
    if (!StopPreview())
        return;
    if (m_advanced)
        m_advanced->CloseStep();
    SaveSpectralPreset();
    SpectralPassControl& pass = SpectralPass();
    pass.state = kPassSingleRun;
    pass.preview = false;
    pass.t = 1.0f;
    // Done here because the list exists only as long as the dialog; afterwards the choice lives in
    // the carrier record. The result is not checked, so the carrier may be null after OK.
    if (m_kind == kSpectralVocoder)
        SelectCarrier();
    CMyBeautyDialog::accept();
}

// Frees the buffers but still saves the preset. The shared settings are not turned back, so edits
// made before Cancel remain in them.
void CDSP6_TU::reject()
{
    if (!StopPreview())
        return;
    if (m_advanced)
        m_advanced->CloseStep();
    SaveSpectralPreset();
    FreeSpectralBuffers();
    CMyBeautyDialog::reject();
}

// The order of the list is also the order of preference, because the first entry becomes current:
// files of the carrier folder by name, then the open project used last, then the other open wave
// projects.
void CDSP6_TU::FillCarrierList()
{
    if (!m_carriers)
        return;
    m_carriers->clear();
    // With an error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception, and the list is then filled from the open projects alone.
    std::error_code ec;
    // A missing folder is made and given the carriers the program ships.
    if (!std::filesystem::exists(CarrierFolder(), ec)) {
        std::filesystem::create_directories(CarrierFolder(), ec);
#ifdef VISTREL_SHIPPED_CARRIERS
        for (const auto& entry : std::filesystem::directory_iterator(VISTREL_SHIPPED_CARRIERS, ec))
            std::filesystem::copy_file(entry.path(), CarrierFolder() / entry.path().filename(),
                std::filesystem::copy_options::skip_existing, ec);
#endif
    }
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(CarrierFolder(), ec)) {
        std::string const name = entry.path().filename().string();
        // Needs more than four characters, so a file called just ".wav" is left out. The ending is
        // compared without regard to case and cut off: "Choir.WAV" is listed as "Choir".
        if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".wav") == 0)
            files.push_back(name.substr(0, name.size() - 4));
    }
    std::sort(files.begin(), files.end(),
        [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    for (const std::string& f : files)
        if (m_carriers->findText(QString::fromStdString(f), Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            m_carriers->addItem(QString::fromStdString(f));
    std::string const last = VocoderCarrier().lastCarrierName;
    // The project being edited, which for a slideshow with a selected object is that object's
    // source. It is left out of the general list below so that it is not offered as its own
    // carrier.
    ProjektInfo* edited = m_project && m_project->kind == kProjektSlideshow && GetSelectedObject(m_project, nullptr)
        ? GetSelectedObject(m_project, nullptr)->sourceProjekt
        : m_project;
    // Stops at the first match, so the carrier used last is added once and ahead of the other
    // projects.
    for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n)) {
        ProjektInfo* p = AsProjekt(n);
        if (NameMatches(p, last)) {
            m_carriers->addItem(QString::fromUtf8(p->name));
            break;
        }
    }
    for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n)) {
        ProjektInfo* p = AsProjekt(n);
        // The last carrier was handled by the loop above; clipboard projects are not offered at
        // all.
        if (p == edited || NameMatches(p, last) || IsClipboardProjekt(p))
            continue;
        // Compared without regard to case here, so a project "choir" is not added beside a folder
        // entry "Choir".
        if (m_carriers->findText(QString::fromUtf8(p->name), Qt::MatchFixedString) < 0)
            m_carriers->addItem(QString::fromUtf8(p->name));
    }
    if (m_carriers->count() > 0)
        m_carriers->setCurrentIndex(0);
}

// Resolves the list text in three steps: an open wave project of that name, an open project that
// uses the carrier file, and finally the file itself. False, with a null carrier, when none of
// them succeeds.
bool CDSP6_TU::SelectCarrier()
{
    VocoderCarrierSettings& vc = VocoderCarrier();
    // Cleared first so that a failed search cannot leave the previous carrier in place.
    vc.carrier = nullptr;
    if (!m_carriers || m_carriers->currentText().isEmpty())
        return false;
    std::string const name = m_carriers->currentText().toStdString();
    ProjektInfo* carrier = FindProjektByName(name.c_str(), kFindWaveProjekts);
    if (!carrier) {
        std::string const path = (CarrierFolder() / (name + ".wav")).string();
        // Looks for a project already using the file before opening it, so repeated clicks on play
        // do not load it again.
        carrier = FindProjektByMediaFile(path);
        if (!carrier && std::filesystem::exists(path))
            carrier = OpenCarrierFile(path);
    }
    vc.carrier = carrier;
    // A failed choice does not overwrite the remembered name, so the next list still puts the last
    // working carrier forward.
    if (carrier)
        vc.lastCarrierName = name;
    return carrier != nullptr;
}

// Imports a wave file or opens a project file, chosen by the detected type and not by the
// extension of the path. Other types bring up a message and return null.
ProjektInfo* OpenCarrierFile(const std::string& path)
{
    ProgramSettings& settings = Settings();
    // Copies, not references: both folders are written back below, so opening a carrier does not
    // move the user's import folders.
    std::string const import1 = settings.ImportDirectory1, import2 = settings.ImportDirectory2;
    ProjektInfo* project = nullptr;
    int32_t const type = GetFileTypeId(path);
    if (type == kFileTypeWave)
        project = ImportFileAsProjekt(path, 0, nullptr, 120.0, 0);
    else if (type == kFileTypeHdProject)
        project = OpenProjektFile(path, 1, kOpenHD, 0);
    else
        MessageBoxText(res::StringOrError(1850).c_str());
    settings.ImportDirectory1 = import1;
    settings.ImportDirectory2 = import2;
    return project;
}

namespace {

    // Common way into both forms. The kind is stored and all sound is stopped before the dialog is
    // constructed, as the constructor already resets the pass state, frees the buffers and
    // analyses the project.
    bool RunSpectralDialog(ProjektInfo* project, int kind)
    {
        SpectralEditor().editorKind = kind;
        Audio().StopPlayback();
        StopSpectralPreview();
        CDSP6_TU dialog(project, kind, nullptr);
        return RunDialog(dialog) == QDialog::Accepted;
    }

} // namespace

// True when the user confirmed; the settings to apply are then in the shared editor state, as the
// dialog object is gone.
bool OpenDrawableFilterDialog(ProjektInfo* project) { return RunSpectralDialog(project, kSpectralDrawableFilter); }

bool OpenVocoderDialog(ProjektInfo* project) { return RunSpectralDialog(project, kSpectralVocoder); }

} // namespace vistrel
