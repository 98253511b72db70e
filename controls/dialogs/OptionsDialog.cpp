/*
 * Moves the audio and video options between the settings and one dialog. Most boxes follow the
 * table kBits, which ReadSettings and WriteSettings both walk, while the beat marker choice and
 * the two precision groups are handled by hand. The constructor sets only provisional values, so
 * ReadSettings must run before the dialog is shown, because showEvent derives the enabled states
 * from the boxes. After OK, WriteSettings reports whether the arranger's precision changed, and
 * only then are the video streams reopened.
 */
#include "controls/dialogs/OptionsDialog.h"

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/ProgramSettings.h"
#include "imaging/VideoProjects.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    constexpr int kBeatMarkers = 300, kOnlyMarked = 645, kAllWaves = 646, kAutoStretch = 295, kAutoPitch = 298;
    constexpr int32_t kBeatMarkersBit = 0x100, kMarkedBit = 0x40, kAllBit = 0x80; // Flags2
    // Each group uses four consecutive ids, and the offset is also the index into kPrecisions and
    // kPrecisionTexts. Id 152 is offset 2: precision 4, "quarter resolution".
    constexpr int kRealtimeFirst = 150, kBouncingFirst = 154;
    constexpr int32_t kPrecisions[] = { 1, 2, 4, 8 };

    // Control id, settings word, bit, and whether a tick means the bit is set. With false the
    // sense is reversed: box 295 is ticked while 0x800000 is clear. Box 300 is not listed, because
    // its bits depend on the radio pair below it.
    constexpr OptionBit kBits[] = {
        { 295, 1, 0x800000, false },
        { 298, 1, 0x1000000, false },
        { 538, 2, 0x10, true },
        { 299, 1, 0x10000000, false },
        { 934, 2, 0x80000, true },
        { 941, 2, 0x100000, false },
        { 293, 1, 0x200000, true },
        { 294, 1, 0x400000, true },
        { 786, 2, 0x400, true },
        { 943, 2, 0x2000000, true },
        { 807, 2, 0x800, false },
        { 942, 2, 0x200000, true },
        { 980, 2, 0x800000, true },
        { 981, 2, 0x400000, true },
    };

    struct CheckText {
        int id;
        const char* text;
        bool hidden;
    };
    constexpr CheckText kAudioChecks[] = {
        { 295, "Automatically adjust waves to BPM (timestretch)", false },
        { 298, "Automatically adjust waves to pitch (pitchshift)", false },
        { 300, "Use beat marker method for timestretching and pitchshifting", false },
    };
    constexpr CheckText kOtherChecks[] = {
        { 538, "Load CD tracks via record dialog", false },
        { 299, "Extract sound from videos", false },
        { 934, "Preview waves while the slideshow is playing", false },
        { 941, "Create Undo before destructive editing of audio data", false },
        { 293, "Automatically adjust videos to BPM", false },
        { 294, "Video priority", false },
        { 786, "Preview with audio and playback controls", false },
        { 943, "Import series of image files as video frames", false },
        { 807, "Automatically copy exported video and audio to the clipboard", false },
        { 942, "Volume handle in the middle of audio objects", true },
        { 980, "Split frames before processing", true },
        { 981, "Render with          50 frames/s", true },
    };
    constexpr const char* kPrecisionTexts[] = { "high resolution", "half resolution", "quarter resolution",
        "low resolution" };

    // Returns a reference, so the same helper serves for reading and for writing. Any word number
    // other than 1 means Flags2.
    int32_t& Word(int word) { return word == 1 ? Settings().Flags : Settings().Flags2; }

    // The first of 1 (or bit 0x1), 0x2, 0x4, 0x8 that holds, or `otherwise`.
    int PrecisionIndex(int32_t value, bool exactFirst, int otherwise)
    {
        // The two callers differ for mixed values: 3 gives index 1 with the exact test, since bit
        // 0x2 matches next, but index 0 with the bit test.
        if (exactFirst ? value == 1 : (value & 1) != 0)
            return 0;
        for (int i = 1; i < 4; ++i)
            if (value & kPrecisions[i])
                return i;
        return otherwise;
    }

    // Gives -1 when no button of the group is checked; WriteSettings turns that into a default.
    int ChosenIndex(const QWidget& dialog, int first)
    {
        for (int i = 0; i < 4; ++i)
            if (IsChecked(dialog, first + i))
                return i;
        return -1;
    }

} // namespace

const OptionBit* OptionBits(int& count)
{
    count = int(std::size(kBits));
    return kBits;
}

COptionsDialog::COptionsDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Audio and Video Options"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* audio = new QGroupBox(QStringLiteral("Audio"), this);
    auto* audioLayout = new QVBoxLayout(audio);
    for (const CheckText& c : kAudioChecks)
        audioLayout->addWidget(MakeCheckBox(*this, c.id, QString::fromUtf8(c.text)));
    auto* radios = new QVBoxLayout;
    radios->setContentsMargins(24, 0, 0, 0);
    radios->addWidget(MakeRadio(*this, kOnlyMarked, QStringLiteral("Only for waves containing beat markers")));
    radios->addWidget(MakeRadio(*this, kAllWaves, QStringLiteral("For all waves (automatic beat marker recognition)")));
    audioLayout->addLayout(radios);
    layout->addWidget(audio);

    auto* general = new QGroupBox(QStringLiteral("Import, preview and export"), this);
    auto* generalLayout = new QVBoxLayout(general);
    for (const CheckText& c : kOtherChecks) {
        QCheckBox* box = MakeCheckBox(*this, c.id, QString::fromUtf8(c.text));
        generalLayout->addWidget(box);
        // Hidden boxes still carry their setting, so WriteSettings can store them like the visible
        // ones.
        if (c.hidden)
            box->hide();
    }
    layout->addWidget(general);

    auto* precisions = new QHBoxLayout;
    for (auto [first, title, hidden] : { std::tuple { kRealtimeFirst, "Decoder precision in arranger", false },
             std::tuple { kBouncingFirst, "Decoder precision rendering", true } }) {
        auto* group = new QGroupBox(QString::fromUtf8(title), this);
        auto* groupLayout = new QVBoxLayout(group);
        for (int i = 0; i < 4; ++i) {
            QRadioButton* radio = MakeRadio(*this, first + i, QString::fromUtf8(kPrecisionTexts[i]));
            groupLayout->addWidget(radio);
            // Checks the clicked button and unchecks the other three of its own group. The
            // init-capture of first is needed because a structured binding cannot be captured
            // directly in C++17.
            connect(radio, &QRadioButton::clicked, this, [this, first = first, i] {
                for (int k = 0; k < 4; ++k)
                    SetChecked(*this, first + k, k == i);
            });
        }
        precisions->addWidget(group);
        if (hidden)
            group->hide();
    }
    layout->addLayout(precisions);

    connect(ControlById<QRadioButton>(*this, kOnlyMarked), &QRadioButton::clicked, this, [this] {
        SetChecked(*this, kOnlyMarked, true);
        SetChecked(*this, kAllWaves, false);
    });
    connect(ControlById<QRadioButton>(*this, kAllWaves), &QRadioButton::clicked, this, [this] {
        SetChecked(*this, kAllWaves, true);
        SetChecked(*this, kOnlyMarked, false);
    });
    // The clicked signal reports user actions and is not sent by setChecked, so loading the
    // settings does not run these handlers and reset the loaded radio choice.
    connect(ControlById<QCheckBox>(*this, kBeatMarkers), &QCheckBox::clicked, this, [this] { OnBeatMarkers(); });
    for (int id : { kAutoStretch, kAutoPitch })
        connect(ControlById<QCheckBox>(*this, id), &QCheckBox::clicked, this, [this] { OnAdjust(); });

    // What a new dialog shows until the settings are read.
    for (int id : { 300, 645, 299, 786, 807 })
        SetChecked(*this, id, true);
    // These match what ReadSettings falls back to when no precision bit is set: index 1 for the
    // arranger and index 0 for rendering.
    SetChecked(*this, kRealtimeFirst + 1, true);
    SetChecked(*this, kBouncingFirst, true);

    QPushButton* help = MakeButton(*this, 57670, QStringLiteral("&Help"));
    help->setEnabled(false);
    DialogButtonRow const buttons = AddOkCancelRow(*this, *layout, { help });
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void COptionsDialog::ReadSettings()
{
    // Ticks the box when the state of the bit agrees with checkedWhenSet. A clear 0x800000 in
    // Flags gives false == false, so box 295 is ticked.
    for (const OptionBit& b : kBits)
        SetChecked(*this, b.control, ((Word(b.word) & b.bit) != 0) == b.checkedWhenSet);
    int32_t const flags2 = Settings().Flags2;
    SetChecked(*this, kBeatMarkers, (flags2 & kBeatMarkersBit) != 0);
    // The "all" bit wins over the "marked" bit, which WriteSettings sets along with it. With
    // neither bit, no radio button is checked.
    SetChecked(*this, kOnlyMarked, (flags2 & kMarkedBit) && !(flags2 & kAllBit));
    SetChecked(*this, kAllWaves, (flags2 & kAllBit) != 0);
    int const realtime = PrecisionIndex(Settings().RealtimePrecision, true, 1);
    int const bouncing = PrecisionIndex(Settings().BouncingPrecision, false, 0);
    for (int i = 0; i < 4; ++i) {
        SetChecked(*this, kRealtimeFirst + i, i == realtime);
        SetChecked(*this, kBouncingFirst + i, i == bouncing);
    }
}

// Writes the boxes back by the reverse of the rules in ReadSettings. The result is true only if
// the arranger's precision differs from the stored one; other changes are not reported.
bool COptionsDialog::WriteSettings()
{
    ProgramSettings& s = Settings();
    for (const OptionBit& b : kBits) {
        // These two are written at the end. The word has to be tested as well, because Flags uses
        // the same bit values for boxes 294 and 295, and those must be written here.
        if (b.word == 2 && (b.bit == 0x400000 || b.bit == 0x800000))
            continue;
        bool const set = IsChecked(*this, b.control) == b.checkedWhenSet;
        Word(b.word) = set ? (Word(b.word) | b.bit) : (Word(b.word) & ~b.bit);
    }
    // All three bits are cleared first so that no old combination survives. The result is 0x1C0
    // for all waves, 0x140 for marked waves only, and 0 with the box unticked.
    s.Flags2 &= ~(kBeatMarkersBit | kMarkedBit | kAllBit);
    if (IsChecked(*this, kBeatMarkers)) {
        s.Flags2 |= kBeatMarkersBit;
        if (IsChecked(*this, kAllWaves))
            s.Flags2 |= kMarkedBit | kAllBit;
        else if (IsChecked(*this, kOnlyMarked))
            s.Flags2 |= kMarkedBit;
    }
    // Without a checked button the index is -1 and the value becomes 2, half resolution.
    auto precision = [](int index) { return index >= 0 && index < 4 ? kPrecisions[index] : 2; };
    int32_t const realtime = precision(ChosenIndex(*this, kRealtimeFirst));
    // Compared before the stored value is overwritten below.
    bool const changed = realtime != s.RealtimePrecision;
    s.RealtimePrecision = realtime;
    s.BouncingPrecision = precision(ChosenIndex(*this, kBouncingFirst));
    // The two rendering bits last.
    for (const OptionBit& b : kBits)
        if (b.word == 2 && (b.bit == 0x400000 || b.bit == 0x800000))
            s.Flags2 = IsChecked(*this, b.control) ? (s.Flags2 | b.bit) : (s.Flags2 & ~b.bit);
    return changed;
}

void COptionsDialog::showEvent(QShowEvent* event)
{
    bool const beatMarkers = IsChecked(*this, kBeatMarkers);
    EnableControl(*this, kOnlyMarked, beatMarkers);
    EnableControl(*this, kAllWaves, beatMarkers);
    // The beat marker method matters only if stretching or pitch shifting is on, so its box is
    // greyed when both are off.
    if (!IsChecked(*this, kAutoStretch) && !IsChecked(*this, kAutoPitch))
        EnableControl(*this, kBeatMarkers, false);
    CentreOnMainWindow(*this);
    QDialog::showEvent(event);
}

// Ticking the box always starts from "only marked"; unticking clears and greys both radio buttons.
void COptionsDialog::OnBeatMarkers()
{
    if (IsChecked(*this, kBeatMarkers)) {
        SetChecked(*this, kOnlyMarked, true);
        SetChecked(*this, kAllWaves, false);
        EnableControl(*this, kOnlyMarked, true);
        EnableControl(*this, kAllWaves, true);
    } else {
        SetChecked(*this, kOnlyMarked, false);
        SetChecked(*this, kAllWaves, false);
        EnableControl(*this, kOnlyMarked, false);
        EnableControl(*this, kAllWaves, false);
    }
}

void COptionsDialog::OnAdjust()
{
    if (IsChecked(*this, kAutoStretch) || IsChecked(*this, kAutoPitch)) {
        EnableControl(*this, kBeatMarkers, true);
        // Sets the radio pair anew as well: with the beat marker box ticked, the choice returns to
        // "only marked".
        OnBeatMarkers();
    } else {
        // The controls are greyed but their ticks stay, so the beat marker choice is not lost.
        for (int id : { kBeatMarkers, kOnlyMarked, kAllWaves })
            EnableControl(*this, id, false);
    }
}

void EditAudioVideoOptions(ProjektInfo* project)
{
    COptionsDialog dialog(nullptr);
    // Has to come before the dialog runs, or it would show and store the constructor's provisional
    // values.
    dialog.ReadSettings();
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    bool const reopen = dialog.WriteSettings();
    RedrawAllProjects();
    // Comes after WriteSettings, since the new precision is taken from the settings.
    if (reopen)
        ReopenVideoStreams(project, uint32_t(Settings().RealtimePrecision), -1);
}

} // namespace vistrel
