/*
 * Shows and edits the properties of a slideshow and writes the accepted values to the project and
 * the program settings. EditSlideshowProperties fills the dialog's public members, runs it and
 * reads them back after OK. Inside the dialog, ShowMembers moves the members into the controls on
 * first show, and accept moves them back, so members have to be set between construction and
 * showing. Controls are found by numeric id, and radio groups are handled as an index into an id
 * table, with -1 for no choice. The track count is changed last, after names and settings are
 * stored.
 */
#include "controls/dialogs/ArrangementProperties.h"

#include "controls/dialogs/BrowseForFolder.h"
#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/GridSettings.h"
#include "controls/dialogs/OptionsDialog.h"
#include "controls/dialogs/PathDialog.h"
#include "editing/DocumentWindowService.h"
#include "editing/RasterCommands.h"
#include "editing/TrackInsertion.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/ShellService.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstring>

namespace vistrel {

namespace {

    // The position in this table is the TrackChoice value and also selects the text below and the
    // entry of kTrackChoiceCounts, so the tables must keep the same order. The ids are not
    // consecutive, so an index cannot be computed from an id.
    constexpr int kTrackRadios[] = { 863, 864, 865, 866, 867, 868, 878 };
    constexpr const char* kTrackTexts[] = { "    4 tracks", "    8 tracks", "  16 tracks", "  32 tracks",
        "  48 tracks", "  64 tracks", "  96 tracks" };
    // A slideshow file holds at most 8 tracks: larger counts are not offered.
    constexpr int kOfferedTrackChoices = 2;
    constexpr int kVolumeRadios[] = { 869, 870, 871 };
    constexpr const char* kVolumeTexts[] = { "   0 dB", "  -6 dB", "-12 dB" };
    // Bits of the Flags setting: they are read when the dialog is filled and both cleared after
    // OK.
    constexpr int32_t kOutput22k = 0x80000, kOutputMono = 0x100000; // Flags

    // Shared by all instances of the dialog. While it is empty, the buttons for playback
    // parameters and CD ROM configuration do nothing.
    CArrangementProperties::ViewCommandSender s_sender;

    QString Q(const std::string& text) { return QString::fromStdString(text); }

    template <size_t N> int ChosenOf(const QWidget& dialog, const int (&ids)[N])
    {
        for (size_t i = 0; i < N; ++i)
            if (IsChecked(dialog, ids[i]))
                return int(i);
        return -1;
    }
    // Sets every button of the group explicitly, so an index of -1 asks for all of them to be
    // unchecked.
    template <size_t N> void Choose(const QWidget& dialog, const int (&ids)[N], int index)
    {
        for (size_t i = 0; i < N; ++i)
            SetChecked(dialog, ids[i], int(i) == index);
    }

    // The target must hold kProjektPathBytes bytes, because strncpy fills the rest of a short text
    // with zeros. A longer text is cut, and the last byte is always the terminator.
    void CopyText(char* to, const std::string& text)
    {
        std::strncpy(to, text.c_str(), kProjektPathBytes - 1);
        to[kProjektPathBytes - 1] = 0;
    }

} // namespace

void CArrangementProperties::SetViewCommandSender(ViewCommandSender sender) { s_sender = std::move(sender); }

// Only builds the controls; their contents come later from ShowMembers. Project is the active
// project at this moment, and the buttons inside the dialog act on it, while name and path come
// from the caller.
CArrangementProperties::CArrangementProperties(QWidget* parent, const std::string& name, const std::string& path)
    : QDialog(parent)
    , SlideshowName(name)
    , SlideshowPath(path)
    , Project(DocumentWindows().ActiveProjekt())
{
    setWindowTitle(QStringLiteral("Slideshow properties"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* names = new QGridLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    names->addWidget(nameLabel, 0, 0);
    QLineEdit* nameEdit = MakeEdit(*this, 852);
    // The label's mnemonic (Alt+N) moves to the name.
    nameLabel->setBuddy(nameEdit);
    // The limit counts characters, while the project's buffer counts bytes of UTF-8, so CopyText
    // may still cut a name with accented letters.
    nameEdit->setMaxLength(kProjektPathBytes - 1);
    nameEdit->setMinimumWidth(320);
    names->addWidget(nameEdit, 0, 1, 1, 2);
    names->addWidget(new QLabel(QStringLiteral("File path:"), this), 1, 0);
    names->addWidget(MakeEdit(*this, 862, true), 1, 1);
    QPushButton* browse = MakeButton(*this, 861, QString());
    browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse->setToolTip(QStringLiteral("Choose the slideshow's folder"));
    names->addWidget(browse, 1, 2);
    layout->addLayout(names);

    auto* groups = new QHBoxLayout;
    auto* tracks = new QGroupBox(QStringLiteral("Tracks"), this);
    auto* trackLayout = new QVBoxLayout(tracks);
    for (size_t i = 0; i < std::size(kTrackRadios); ++i) {
        QRadioButton* radio = MakeRadio(*this, kTrackRadios[i], QString::fromUtf8(kTrackTexts[i]));
        trackLayout->addWidget(radio);
        int const index = int(i);
        // The clicked signal comes from the user and not from setChecked, so Choose does not call
        // these handlers again. From index 3 (32 tracks) upward the volume is also set to -12 dB.
        connect(radio, &QRadioButton::clicked, this, [this, index] {
            Choose(*this, kTrackRadios, index);
            if (index >= 3)
                Choose(*this, kVolumeRadios, 2);
        });
        // The larger choices are hidden, not left out: a project that already has such a count
        // still gets its button checked, accept reads the same index back, and OK leaves its
        // tracks alone.
        if (index >= kOfferedTrackChoices)
            radio->hide();
    }
    groups->addWidget(tracks);
    auto* volume = new QGroupBox(QStringLiteral("Volume"), this);
    auto* volumeLayout = new QVBoxLayout(volume);
    for (size_t i = 0; i < std::size(kVolumeRadios); ++i) {
        QRadioButton* radio = MakeRadio(*this, kVolumeRadios[i], QString::fromUtf8(kVolumeTexts[i]));
        volumeLayout->addWidget(radio);
        int const index = int(i);
        connect(radio, &QRadioButton::clicked, this, [this, index] { Choose(*this, kVolumeRadios, index); });
    }
    groups->addWidget(volume);
    // The output format is always 44 kHz stereo.
    for (auto [id, text] : { std::pair { 875, "44 kHz" }, { 874, "22 kHz" }, { 873, "Stereo" }, { 872, "Mono" } })
        MakeRadio(*this, id, QString::fromUtf8(text))->hide();
    layout->addLayout(groups);

    auto* project = new QGroupBox(QStringLiteral("Project"), this);
    auto* projectLayout = new QVBoxLayout(project);
    projectLayout->addWidget(MakeCheckBox(*this, 876, QStringLiteral("Use these settings for new slideshows")));
    projectLayout->addWidget(MakeCheckBox(*this, 984, QStringLiteral("Auto-save slideshow")));
    layout->addWidget(project);

    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* settingsLayout = new QGridLayout(settings);
    struct ButtonText {
        int id;
        const char* text;
    };
    constexpr ButtonText kButtons[] = { { 320, "System settings" }, { 821, "Audio / video settings" },
        { 322, "Playback parameters" }, { 323, "CD ROM configuration" }, { 326, "Path to external wave editor" },
        { 877, "Grid settings" } };
    int n = 0;
    for (const ButtonText& b : kButtons) {
        QPushButton* button = MakeButton(*this, b.id, QString::fromUtf8(b.text));
        // Fills two columns row by row: button 3 goes to row 1, column 1.
        settingsLayout->addWidget(button, n / 2, n % 2);
        ++n;
    }
    layout->addWidget(settings);
    ControlById(*this, 326)->hide();
    ControlById(*this, 877)->hide();

    connect(browse, &QPushButton::clicked, this, [this] {
        // The field's present text is handed over in the same variable that brings back the chosen
        // folder; the field changes only when the call returns true.
        std::string folder = ControlById<QLineEdit>(*this, 862)->text().toStdString();
        if (BrowseForFolder(1877, folder))
            ControlById<QLineEdit>(*this, 862)->setText(Q(folder));
    });
    connect(ControlById<QPushButton>(*this, 320), &QPushButton::clicked, this, [] { EditSystemSettings(); });
    connect(ControlById<QPushButton>(*this, 821), &QPushButton::clicked, this, [this] {
        if (Project)
            EditAudioVideoOptions(Project);
    });
    for (auto [id, command] : { std::pair { 322, 32954u }, { 323, 33480u } })
        connect(ControlById<QPushButton>(*this, id), &QPushButton::clicked, this, [this, command = command] {
            if (Project && s_sender)
                s_sender(Project, command);
        });
    connect(ControlById<QPushButton>(*this, 877), &QPushButton::clicked, this, [this] { OnGridSettings(); });

    QPushButton* help = MakeButton(*this, 57670, QStringLiteral("Help"));
    help->setEnabled(false);
    DialogButtonRow const buttons = AddOkCancelRow(*this, *layout, { help });
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CArrangementProperties::ShowMembers()
{
    ControlById<QLineEdit>(*this, 852)->setText(Q(SlideshowName));
    ControlById<QLineEdit>(*this, 862)->setText(Q(SlideshowPath));
    Choose(*this, kTrackRadios, TrackChoice);
    Choose(*this, kVolumeRadios, VolumeChoice);
    // A choice of -1 leaves both buttons of the pair unchecked, and accept turns that back into
    // -1.
    SetChecked(*this, 875, RateChoice == 0);
    SetChecked(*this, 874, RateChoice == 1);
    SetChecked(*this, 873, ChannelChoice == 0);
    SetChecked(*this, 872, ChannelChoice == 1);
    SetChecked(*this, 876, UseForNew);
    SetChecked(*this, 984, AutoSave);
    // These buttons work on a project; the system settings button (320) is not in the list and
    // stays usable without one.
    for (int id : { 877, 821, 322, 323, 326 })
        EnableControl(*this, id, Project != nullptr);
}

void CArrangementProperties::showEvent(QShowEvent* event)
{
    // Only the first show fills the controls; a later one would otherwise overwrite what the user
    // has entered.
    if (!m_shown) {
        m_shown = true;
        ShowMembers();
        CentreOnMainWindow(*this);
    }
    QDialog::showEvent(event);
}

// The members change only here, so after Cancel they still hold the values the caller set.
void CArrangementProperties::accept()
{
    SlideshowName = ControlById<QLineEdit>(*this, 852)->text().toStdString();
    SlideshowPath = ControlById<QLineEdit>(*this, 862)->text().toStdString();
    TrackChoice = ChosenOf(*this, kTrackRadios);
    VolumeChoice = ChosenOf(*this, kVolumeRadios);
    RateChoice = IsChecked(*this, 874) ? 1 : IsChecked(*this, 875) ? 0 : -1;
    ChannelChoice = IsChecked(*this, 872) ? 1 : IsChecked(*this, 873) ? 0 : -1;
    UseForNew = IsChecked(*this, 876);
    AutoSave = IsChecked(*this, 984);
    QDialog::accept();
}

// Changes the project as soon as the grid dialog is accepted, so a later Cancel in this dialog
// does not take them back.
void CArrangementProperties::OnGridSettings()
{
    if (!Project)
        return;
    CGridSettings grid(this);
    grid.ShowGrid = Project->showGrid;
    // If the project's time format is not in the table, UnitIndex keeps its initial value; a
    // negative index after OK leaves the time format as it is.
    for (int i = 0; i < 8; ++i)
        if (kGridUnitFormats[i] == Project->timeFormat)
            grid.UnitIndex = i;
    if (RunDialog(grid) != QDialog::Accepted)
        return;
    Project->showGrid = grid.ShowGrid;
    if (grid.UnitIndex >= 0)
        SetTimeFormatFromMenu(Project, kGridUnitFormats[grid.UnitIndex]);
    Shell().RedrawProjekt(Project);
}

void EditSlideshowProperties(ProjektInfo* project)
{
    if (!project)
        return;
    CArrangementProperties dialog(nullptr, project->name, project->folder);
    ProgramSettings& s = Settings();
    // If no entry equals the project's track count, TrackChoice keeps the value it was constructed
    // with.
    for (int i = 0; i < int(std::size(kTrackChoiceCounts)); ++i)
        if (kTrackChoiceCounts[i] == project->trackCount)
            dialog.TrackChoice = i;
    dialog.VolumeChoice = project->volumeChoice;
    dialog.UseForNew = s.ProjectUseProperties != 0;
    dialog.RateChoice = (s.Flags & kOutput22k) ? 1 : 0;
    dialog.ChannelChoice = (s.Flags & kOutputMono) ? 1 : 0;
    dialog.AutoSave = s.ProjectAutoSave != 0;
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    CopyText(project->folder, dialog.SlideshowPath);
    CopyText(project->name, dialog.SlideshowName);
    // A group without a choice keeps what was there.
    if (dialog.VolumeChoice >= 0) {
        project->volumeChoice = dialog.VolumeChoice;
        s.ProjectVolumeChoice = dialog.VolumeChoice;
    }
    if (dialog.TrackChoice >= 0)
        s.ProjectTrackChoice = dialog.TrackChoice;
    // Both bits are cleared whatever the dialog returned, and the other bits of Flags stay as they
    // are.
    s.Flags &= ~(kOutput22k | kOutputMono);
    s.ProjectPath = dialog.SlideshowPath;
    s.VipDirectory = dialog.SlideshowPath;
    s.ProjectName = dialog.SlideshowName;
    s.ProjectAutoSave = dialog.AutoSave ? 1 : 0;
    s.ProjectUseProperties = dialog.UseForNew ? 1 : 0;
    // The upper bound protects the table access below. Without a usable choice the names and
    // settings are already stored, and the track count is not touched.
    if (dialog.TrackChoice < 0 || dialog.TrackChoice >= int(std::size(kTrackChoiceCounts)))
        return;
    int32_t const count = kTrackChoiceCounts[dialog.TrackChoice];
    int32_t const old = project->trackCount;
    if (count > old) {
        InsertTracks(project, false, true, false, true, count - old);
    } else if (count < old) {
        // Track numbers start at 0 and both ends belong to the range: going from 8 tracks to 4
        // marks tracks 4 to 7. The project's previous marked range is overwritten, and it has to
        // be set before RemoveTracks is called.
        project->markedRange.firstTrack = count;
        project->markedRange.lastTrack = old - 1;
        RemoveTracks(project, true, false, true);
    }
    DocumentWindows().RedrawProjektWindow(project);
    Shell().RedrawProjekt(project);
}

} // namespace vistrel
