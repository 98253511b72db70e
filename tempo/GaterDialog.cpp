/*
 * Lets the user edit the gater's settings for a selected sound object, hear them and apply them.
 * The values live in the record from TheGaterSettings, not in the dialog: button clicks reach
 * Command through WindowProc and change that record, and ShowSettings copies it back into the
 * controls. Fader moves take a shorter path and refresh just their own text. RunGaterDialog finds
 * the object, runs the dialog and, after OK, starts the gater command on the selection. The
 * constructor must fill the settings and build the controls before ShowSettings reads both.
 */
#include "tempo/GaterDialog.h"

#include "audio/PlaybackControl.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tool/TU_Fader.h"
#include "controls/tool/TU_UniButton.h"
#include "editing/ObjectProcessing.h"
#include "engine/core/Messages.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/WinMessages.h"
#include "tempo/FinderDialogControls.h"
#include "tempo/GaterPreview.h"
#include "tempo/GaterSettings.h"
#include "tempo/SelectedAudioObject.h"
#include "tempo/TempoWaveDisplay.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

namespace vistrel {

namespace {

    constexpr int kLeft = 10;
    constexpr int kColumn = 34; ///< width of one step's column
    constexpr int kAreaTop = 62;
    constexpr int kAreaHeight = 86;
    constexpr int kFaderWidth = 18;
    constexpr int kFaderHeight = 73;
    constexpr int kSequenceTop = 206;
    constexpr int kRightColumn = kLeft + 16 * kColumn + 14;

    // Length of the part of the wave the object uses, cut at the wave's end: length 1000, start
    // 200 and end 1500 give 800. An end before the start gives 0.
    int32_t ObjectLength(const ProjektInfo* wave, const PlayListEntry* object)
    {
        return std::max(
            0, std::min(wave->length, object->sourceEnd) - std::clamp(object->sourceStart, 0, wave->length));
    }

    // Spreads 16 segments over the colour circle in steps of 22.5 degrees, cut to whole degrees:
    // segment 1 gives hue 22, segment 4 gives 90.
    QColor SegmentColour(int32_t segment) { return QColor::fromHsv((segment * 360 / 16) % 360, 160, 120); }

} // namespace

CGATER::CGATER(ProjektInfo* wave, PlayListEntry* object, QWidget* parent)
    : CMyBeautyDialog(kGaterTemplate, parent)
    , m_wave(wave)
    , m_object(object)
{
    setWindowTitle(QStringLiteral("Gater effect"));
    GaterSettings& s = TheGaterSettings();
    // Both modes off means the record holds no usable settings yet, and the defaults depend on the
    // object's length. With a mode set, the values already in the record are kept.
    if (!s.volumeMode && !s.filterMode)
        SetGaterDefaults(s, ObjectLength(wave, object));
    ApplySkinnedDialogLook(*this);
    Build();
    ShowSettings();
}

// Also stops the preview when the dialog is closed by a way other than the OK or Cancel command.
CGATER::~CGATER() { StopGaterPreview(); }

QWidget* CGATER::Control(int id) const { return findChild<QWidget*>(FinderControlId(id)); }

void CGATER::Build()
{
    constexpr uint32_t kPush = kTUButtonWindowText;
    AddFinderGroup(this, 711, QStringLiteral("Mode"), QRect(kLeft, 4, 170, 48));
    m_volume = new QRadioButton(QStringLiteral("Volume"), this);
    m_volume->setObjectName(FinderControlId(kGaterVolume));
    m_volume->setGeometry(kLeft + 12, 24, 70, 20);
    m_filter = new QRadioButton(QStringLiteral("Filter"), this);
    m_filter->setObjectName(FinderControlId(kGaterFilter));
    m_filter->setGeometry(kLeft + 92, 24, 70, 20);
    // `clicked` is emitted for user actions but not by setChecked, so ShowSettings can set the
    // buttons without running Command again.
    connect(m_volume, &QRadioButton::clicked, this, [this] { Command(kGaterVolume); });
    connect(m_filter, &QRadioButton::clicked, this, [this] { Command(kGaterFilter); });

    AddFinderGroup(this, 712, QStringLiteral("Segments"), QRect(kLeft + 180, 4, 110, 48));
    m_countText = AddFinderLabel(
        this, kGaterCountText, QStringLiteral("128"), QRect(kLeft + 196, 24, 40, 20), Qt::AlignRight);
    TU_UniButtonPictures const up { "bitmaps\\SpinUp_U.bmp", "bitmaps\\SpinUp_D.bmp", "",
        "bitmaps\\SpinUp_H.bmp" };
    TU_UniButtonPictures const down { "bitmaps\\SpinDown_U.bmp", "bitmaps\\SpinDown_D.bmp", "",
        "bitmaps\\SpinDown_H.bmp" };
    auto spin = [&](int id, bool isUp, QRect rect) {
        auto* button = new TU_UniButton(this);
        button->setObjectName(FinderControlId(id));
        button->setGeometry(rect);
        button->Setup(id, isUp ? up : down, "", 0x0120);
        m_buttons[id] = button;
        return button;
    };
    spin(kGaterCountUp, true, QRect(kLeft + 244, 23, 11, 10));
    spin(kGaterCountDown, false, QRect(kLeft + 244, 34, 11, 10));

    // The object's sound behind the faders, one grid line per group of 16
    // segments.
    m_display = new TempoWaveDisplay(this);
    m_display->setObjectName(FinderControlId(kGaterArea));
    m_display->setGeometry(kLeft, kAreaTop, 16 * kColumn, kAreaHeight);
    m_display->SetSource(m_wave);
    int32_t const start = std::clamp(m_object->sourceStart, 0, m_wave->length);
    m_display->SetView(start, start + std::max(ObjectLength(m_wave, m_object), 1));
    m_display->overlay = [this](QPainter& p) { DrawGrid(p); };
    // Mouse events go past the display to its parent, as it is only a backdrop for the faders.
    m_display->setAttribute(Qt::WA_TransparentForMouseEvents);

    for (int step = 0; step < 16; ++step) {
        // Centres the fader in its column: (34 - 18) / 2 = 8, so step 0 sits at x 18 and step 1 at
        // 52.
        int const x = kLeft + step * kColumn + (kColumn - kFaderWidth) / 2;
        auto* fader = new TU_Fader(this);
        fader->setObjectName(FinderControlId(kGaterFaderFirst + step));
        fader->setGeometry(x, kAreaTop + 6, kFaderWidth, kFaderHeight);
        fader->Create(kGaterFaderFirst + step, kGaterFaderMax, kGaterFaderDefault, 0,
            TheGaterSettings().faderValue[step], this, "Bitmaps\\ZRFader_ThumbV.bmp",
            "Bitmaps\\ZRFader_ThumbV.bmp", "Bitmaps\\ZRFadeBK_18_73.bmp", 0);
        fader->setToolTip(QStringLiteral("F%1").arg(step + 1));
        m_faders[step] = fader;
        m_faderTexts[step] = AddFinderLabel(this, 620 + step, QString(),
            QRect(kLeft + step * kColumn, kAreaTop + kAreaHeight + 2, kColumn, 16), Qt::AlignHCenter);
        QFont small = m_faderTexts[step]->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        m_faderTexts[step]->setFont(small);
        m_faderTexts[step]->setAttribute(Qt::WA_TransparentForMouseEvents);

        int const cx = kLeft + step * kColumn + (kColumn - 11) / 2;
        spin(kGaterSequenceUpFirst + step, true, QRect(cx, kSequenceTop, 11, 10));
        m_sequenceTexts[step] = AddFinderLabel(this, kGaterSequenceTextFirst + step, QString(),
            QRect(kLeft + step * kColumn + 3, kSequenceTop + 12, kColumn - 6, 18), Qt::AlignHCenter);
        // Without this the label would leave its background unpainted, and the segment colour set
        // in ShowSettings would not appear.
        m_sequenceTexts[step]->setAutoFillBackground(true);
        spin(kGaterSequenceDownFirst + step, false, QRect(cx, kSequenceTop + 32, 11, 10));
    }
    AddFinderLabel(this, 713, QStringLiteral("Sequence"), QRect(kLeft, kSequenceTop - 22, 120, 18));

    auto push = [&](int id, const char* caption, const char* picture, QRect rect) {
        m_buttons[id] = AddFinderButton(this, id, caption, picture, rect, kPush);
    };
    push(kGaterRandomFaders, "Random", "ZRBtn_75_18", QRect(kRightColumn, kAreaTop + 10, 75, 18));
    push(kGaterResetFaders, "Reset", "ZRBtn_75_18", QRect(kRightColumn, kAreaTop + 34, 75, 18));
    push(kGaterRandomSequence, "Random", "ZRBtn_75_18", QRect(kRightColumn, kSequenceTop, 75, 18));
    push(kGaterResetSequence, "Reset", "ZRBtn_75_18", QRect(kRightColumn, kSequenceTop + 24, 75, 18));
    int const bottom = kSequenceTop + 60;
    push(kGaterResetAll, "Reset All", "ZRBtn_100_18", QRect(kLeft, bottom, 100, 18));
    push(kGaterTest, "Test", "ZRBtn_75_18", QRect(kLeft + 110, bottom, 75, 18));
    push(kGaterHelp, "Help", "ZRBtn_75_18", QRect(kRightColumn - 170, bottom, 75, 18));
    push(kGaterCancel, "Cancel", "ZRBtn_75_18", QRect(kRightColumn - 85, bottom, 75, 18));
    push(kGaterOk, "OK", "ZRBtn_75_18", QRect(kRightColumn, bottom, 75, 18));
    m_buttons[kGaterTest]->setToolTip(QStringLiteral("Plays the gated sound (Space)"));
    resize(1, 1); // the controls give the size
    PlaceControlsInClient();
    // Comes last, because the size is known only once the controls have been placed.
    setFixedSize(size());
}

void CGATER::DrawGrid(QPainter& p)
{
    GaterSettings const& s = TheGaterSettings();
    // With 128 segments and 16 steps there are 8 groups and so 7 lines, the first at 544 / 8 = 68.
    // Fewer segments than steps give one group and no line.
    int const groups = std::max(1, s.segmentCount / kGaterSteps);
    p.setPen(QColor(255, 255, 255, 90));
    for (int g = 1; g < groups; ++g) {
        int const x = m_display->width() * g / groups;
        p.drawLine(x, 0, x, m_display->height());
    }
}

// Refreshes all settings controls rather than just the changed one, because a command such as
// Reset All can change many values at once.
void CGATER::ShowSettings()
{
    GaterSettings const& s = TheGaterSettings();
    m_volume->setChecked(s.filterMode == 0);
    m_filter->setChecked(s.filterMode != 0);
    m_countText->setText(QString::number(s.segmentCount));
    for (int step = 0; step < 16; ++step) {
        m_faders[step]->SetValueQuiet(s.faderValue[step]);
        m_faderTexts[step]->setText(QStringLiteral("%1 %").arg(s.faderValue[step]));
        // The sequence is stored from 0 and shown from 1, while the colour uses the stored number.
        m_sequenceTexts[step]->setText(QString::number(s.sequence[step] + 1));
        QPalette palette = m_sequenceTexts[step]->palette();
        palette.setColor(QPalette::Window, SegmentColour(s.sequence[step]));
        palette.setColor(QPalette::WindowText, Qt::white);
        m_sequenceTexts[step]->setPalette(palette);
    }
    m_display->update();
}

// Runs one control's action by its id. Cases that change settings break out to ShowSettings at the
// end; Test, Help, OK, Cancel and unknown ids return before it, because they leave the settings
// alone.
void CGATER::Command(int id)
{
    GaterSettings& s = TheGaterSettings();
    // Each spin row uses 16 consecutive ids, so subtracting the first one gives the step, 0 to 15.
    if (id >= kGaterSequenceUpFirst && id < kGaterSequenceUpFirst + 16) {
        SpinGaterSequence(s, id - kGaterSequenceUpFirst, true);
    } else if (id >= kGaterSequenceDownFirst && id < kGaterSequenceDownFirst + 16) {
        SpinGaterSequence(s, id - kGaterSequenceDownFirst, false);
    } else {
        switch (id) {
        case kGaterVolume:
            SetGaterMode(s, false);
            break;
        case kGaterFilter:
            SetGaterMode(s, true);
            break;
        case kGaterCountUp:
        case kGaterCountDown:
            s.segmentCount = NextGaterSegmentCount(s.segmentCount, id == kGaterCountUp);
            break;
        case kGaterRandomFaders:
            RandomGaterFaders(s, GaterRandom());
            break;
        case kGaterResetFaders:
            ResetGaterFaders(s);
            break;
        case kGaterRandomSequence:
            RandomGaterSequence(s, GaterRandom());
            break;
        case kGaterResetSequence:
            ResetGaterSequence(s);
            break;
        case kGaterResetAll:
            ResetGaterAll(s);
            break;
        case kGaterTest:
            if (GaterPreviewPlaying())
                StopGaterPreview();
            else
                StartGaterPreview(m_wave, m_object);
            return;
        case kGaterHelp:
            MessageBoxText(
                "The gater cuts the sound into equal segments and plays them in the order of the "
                "sequence row, each with the volume (or the filter) of its fader. \"Test\" (Space) "
                "plays the result, OK applies it to the selected sound objects.");
            return;
        case kGaterOk:
            // The preview stops before the dialog ends, because RunGaterDialog then goes on to
            // process the selection.
            StopGaterPreview();
            accept();
            return;
        case kGaterCancel:
            StopGaterPreview();
            reject();
            return;
        default:
            return;
        }
    }
    ShowSettings();
}

// Button notifications carry their code in the high word of wParam and the control id in the low
// word. The radio buttons do not come this way; Build connects them to Command directly. Messages
// not handled here go to the base class.
ui::LRESULT CGATER::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_COMMAND && ui::HIWORD(wParam) == TU_BN_CLICKED) {
        Command(ui::LOWORD(wParam));
        return 0;
    }
    if (message == UM_TUFADER_VCHANGED) {
        int const step = int(wParam) - kGaterFaderFirst;
        if (step >= 0 && step < 16) {
            // The text is read back from the settings, so it shows what SetGaterFader stored even
            // if that differs from the message's value.
            SetGaterFader(TheGaterSettings(), step, int(lParam));
            m_faderTexts[step]->setText(
                QStringLiteral("%1 %").arg(unsigned(TheGaterSettings().faderValue[step])));
        }
        return 0;
    }
    if (message == UM_TUFADER_HCHANGED)
        return 0; // horizontal scrolling changes nothing here
    return CMyBeautyDialog::WindowProc(message, wParam, lParam);
}

void CGATER::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        Command(kGaterTest);
        return;
    }
    // Goes through Command so that the preview is stopped before the dialog is rejected.
    if (event->key() == Qt::Key_Escape) {
        Command(kGaterCancel);
        return;
    }
    CMyBeautyDialog::keyPressEvent(event);
}

// Nothing is opened without a selected audio object that has a source. The object found serves the
// display and the preview; after OK the command is given the project instead, since it works on
// the selection.
void RunGaterDialog(ProjektInfo* project)
{
    StopPlayback();
    PlayListEntry* object = FindSelectedAudioObject(project);
    if (!object || !object->sourceProjekt)
        return;
    ProjektInfo* wave = object->sourceProjekt;
    // The grid of the drawing follows the source's tempo, else the slideshow's.
    if (wave->tempo <= 0 && project->tempo > 0)
        wave->tempo = project->tempo;
    int result = QDialog::Rejected;
    {
        // The inner block destroys the dialog, whose destructor stops the preview, before the
        // processing below starts.
        CGATER dialog(wave, object);
        result = RunDialog(dialog);
    }
    if (result != QDialog::Accepted)
        return;
    StopPlayback();
    ProcessCommand command;
    // No gater values are passed along here; the edits are in the TheGaterSettings record.
    command.project = project;
    command.command = kCommandGater;
    ProcessSelectedObjects(command, true);
}

} // namespace vistrel
