/*
 * Shows the CD drives in a list, from which a drive's set-up and its track list open, and copies
 * the selected audio tracks into one wave file. That file is opened as a project and, when a
 * slideshow is given, laid out as one object per track behind the existing ones. The drive list
 * starts from the system's drives and can be stored in and read from a set-up file. In the track
 * list a timer watches for disc changes. Playing, tray moves and copying raise a shared busy flag
 * that silences the timer and blanks the selection summary, so sizes must be worked out before it
 * is raised.
 */
#include "media/cd/CdDialogs.h"

#include "controls/dialogs/DialogLook.h"
#include "editing/ArrangementQueries.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/TimeFormats.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "platform/ProgramFolder.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Undo.h"
#include "engine/services/ShellService.h"
#include "engine/wave/HalveRate.h"
#include "engine/wave/MediaOpen.h"
#include "media/cd/CdTracks.h"
#include "media/cd/CdPreview.h"
#include "media/cd/CopyWindow.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Profile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cctype>
#include <filesystem>

namespace vistrel {

namespace {

    // Interval at which the track list asks the disc for a change.
    constexpr int kTimerMs = 500;
    // The position in this table is the value stored as a drive's alias, so reordering it would
    // change the meaning of saved set-ups. Index 18, the disc image, is also set directly in the
    // code below.
    const char* const kAliasNames[20] = { "Generic SCSI-3 MMC", "Generic ATAPI", "Plextor", "Toshiba", "Sony",
        "NEC", "Pioneer", "Yamaha", "Teac", "Ricoh", "Philips", "Hitachi", "Panasonic", "Matsushita", "Mitsumi",
        "LG", "Lite-On", "Samsung", "Disc image", "Other" };

    namespace fs = std::filesystem;

    // Builds a tab-separated line of name, type and source. The name is cut after 18 bytes, and
    // snprintf cuts the whole line to fit the buffer, so a very long source path loses its end.
    std::string DriveLine(const CdDriveConfig& d)
    {
        char line[160];
        std::snprintf(line, sizeof line, "%.18s\t%s\t%s", d.name.c_str(), CdAliasName(d.alias), d.source.c_str());
        return line;
    }

    // True only for the first button; any other answer counts as a refusal.
    bool Confirm(const std::string& text, const std::string& yes, const std::string& no)
    {
        return ui::ShowChoice(text, "", { yes, no }, 0) == 0;
    }

} // namespace

// An index outside the table takes the nearest end, so -1 gives the first name and 25 the last.
const char* CdAliasName(int32_t index) { return kAliasNames[std::clamp(index, 0, 19)]; }

bool IsCdImage(const std::string& source)
{
    std::string extension = fs::path(source).extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 are where char is signed. With the case folded, "DISC.CUE" is recognised
    // too.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".cue";
}

std::string CdPreviewWavePath() { return (fs::path(Settings().HDDirectory) / "CdPreview.wav").string(); }

// Returns a reference so that the copy routine can both read and advance the number. It starts at
// 1 with each run of the program, which makes the first suggested file CDTracks1.WAV.
int32_t& CdCopyCounter()
{
    static int32_t counter = 1;
    return counter;
}

// `wave` goes in as the suggestion and comes out as the choice. The user is asked only when the
// suggested file already exists, and false means that the dialog gave no file, in which case
// `wave` is unchanged.
bool ChooseCdTrackWave(const fs::path& folder, fs::path& wave)
{
    std::error_code ec;
    if (!fs::exists(wave, ec))
        return true;
    ui::FileDialogRequest request;
    request.open = false;
    request.title = "Save CD track as";
    request.filter = "Wave files (*.wav)|*.wav|All files (*.*)|*.*||";
    request.folder = folder.string();
    request.fileName = wave.filename().string();
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return false;
    wave = request.chosenPaths.front();
    // Whatever ending was chosen is replaced, so "song.mp3" becomes "song.WAV".
    wave.replace_extension(".WAV");
    return true;
}

// Builds the list from the image paths named in the ini file together with what ListDrives
// reports. Fields not set here keep the defaults of CdDriveConfig.
std::vector<CdDriveConfig> SystemCdDrives()
{
    char images[4096] = {};
    win::GetPrivateProfileString("CD", "Images", "", images, sizeof images, "orvel.ini");
    std::vector<std::string> list;
    std::string all = images;
    // Splits at semicolons and drops empty pieces: "a.cue;;b.cue" gives two paths. When the text
    // ends in a semicolon, the last round starts at the very end, finds an empty piece and leaves
    // the loop.
    for (size_t at = 0; at <= all.size();) {
        size_t const end = all.find(';', at);
        std::string const one = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!one.empty())
            list.push_back(one);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    std::vector<CdDriveConfig> drives;
    for (const cd::DriveEntry& e : cd::ListDrives(list)) {
        CdDriveConfig d;
        d.source = e.source;
        d.name = e.name;
        // Images get the table's "Disc image" entry, all other drives the generic first one.
        d.alias = e.image ? 18 : 0;
        drives.push_back(d);
    }
    return drives;
}

bool StoreCdDrives(const std::vector<CdDriveConfig>& drives, const std::string& path)
{
    {
        // The settings object lives in an inner block, so it is destroyed, and done with the file,
        // before the check below looks at the disk.
        QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
        // Old content is removed first; otherwise keys from an earlier, longer list would stay in
        // the file.
        ini.clear();
        ini.beginWriteArray("Drives", int(drives.size()));
        for (size_t i = 0; i < drives.size(); ++i) {
            ini.setArrayIndex(int(i));
            ini.setValue("Source", QString::fromStdString(drives[i].source));
            ini.setValue("Name", QString::fromStdString(drives[i].name));
            ini.setValue("Alias", drives[i].alias);
            ini.setValue("SectorsPerCycle", drives[i].sectorsPerCycle);
            ini.setValue("SyncSectors", drives[i].syncSectors);
            ini.setValue("CopyMode", drives[i].copyMode);
        }
        ini.endArray();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    std::error_code ec;
    // Success also requires that a regular file now exists at the path.
    return fs::is_regular_file(path, ec);
}

// Collects into a separate list and assigns it at the end, so on failure the caller's drives are
// untouched. A readable file without a "Drives" array is no failure: it gives an empty list.
bool ReadCdDrives(std::vector<CdDriveConfig>& drives, const std::string& path)
{
    std::error_code ec;
    // This is tested first because QSettings reports no error for a missing file and would simply
    // look empty.
    if (!fs::is_regular_file(path, ec))
        return false;
    QSettings ini(QString::fromStdString(path), QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return false;
    std::vector<CdDriveConfig> read;
    int const n = ini.beginReadArray("Drives");
    for (int i = 0; i < n; ++i) {
        ini.setArrayIndex(i);
        CdDriveConfig d;
        d.source = ini.value("Source").toString().toStdString();
        d.name = ini.value("Name").toString().toStdString();
        // Each number is forced into the range the set-up dialog offers, since the file may have
        // been edited by hand: 5000 sectors per cycle become 999, and a missing entry becomes 27.
        d.alias = std::clamp(ini.value("Alias", 0).toInt(), 0, 19);
        d.sectorsPerCycle = std::clamp(ini.value("SectorsPerCycle", 27).toInt(), 3, 999);
        d.syncSectors = std::clamp(ini.value("SyncSectors", 3).toInt(), 1, 9);
        d.copyMode = std::clamp(ini.value("CopyMode", 0).toInt(), 0, 2);
        read.push_back(d);
    }
    ini.endArray();
    drives = read;
    return true;
}

// ---- the drive's set-up ----

class CConfigDlg::Fields {
public:
    // The dialog is the Qt parent of these widgets and deletes them; the pointers are kept only to
    // read the values back on acceptance.
    QLineEdit* name = nullptr;
    QComboBox* alias = nullptr;
    QButtonGroup* mode = nullptr;
    QSpinBox* sectors = nullptr;
    QSpinBox* sync = nullptr;
};

CConfigDlg::CConfigDlg(CdDriveConfig& drive, QWidget* parent)
    : QDialog(parent)
    , m_drive(drive)
    , m_fields(std::make_unique<Fields>())
{
    setObjectName("CdConfigDialog");
    setWindowTitle("SCSI CD ROM Configuration");
    auto* form = new QFormLayout();
    m_fields->name = new QLineEdit(QString::fromStdString(drive.name), this);
    // Setting the limit also shortens a longer name that is already in the field.
    m_fields->name->setMaxLength(16);
    form->addRow("Drive name", m_fields->name);
    form->addRow("Drive", new QLabel(QString::fromStdString(drive.source), this));
    m_fields->alias = new QComboBox(this);
    for (int i = 0; i < 20; ++i)
        m_fields->alias->addItem(CdAliasName(i));
    m_fields->alias->setCurrentIndex(std::clamp(drive.alias, 0, 19));
    form->addRow("Drive type", m_fields->alias);
    m_fields->mode = new QButtonGroup(this);
    auto* modes = new QVBoxLayout();
    // The button ids count 0, 1, 2 in the order of the texts and are the very values stored as
    // copyMode, so the order of the texts must not change.
    int id = 0;
    for (const char* text : { "Normal", "Sector synchronization", "Burst copy" }) {
        auto* button = new QRadioButton(text, this);
        m_fields->mode->addButton(button, id);
        button->setChecked(id == drive.copyMode);
        modes->addWidget(button);
        ++id;
    }
    form->addRow("Copy mode", modes);
    m_fields->sectors = new QSpinBox(this);
    m_fields->sectors->setRange(3, 999);
    m_fields->sectors->setValue(std::clamp(drive.sectorsPerCycle, 3, 999));
    form->addRow("Sectors per cycle", m_fields->sectors);
    m_fields->sync = new QSpinBox(this);
    m_fields->sync->setRange(1, 9);
    m_fields->sync->setValue(std::clamp(drive.syncSectors, 1, 9));
    form->addRow("Sync sectors", m_fields->sync);
    auto* ok = new QPushButton("OK", this);
    auto* cancel = new QPushButton("Cancel", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CConfigDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CConfigDlg::reject);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    ApplyPlainDialogLook(*this);
}

// Defined here, where Fields is a complete type, because the owning pointer needs that to delete
// it.
CConfigDlg::~CConfigDlg() = default;

void CConfigDlg::accept()
{
    QDialog::accept();
    int const sectors = m_fields->sectors->value(), sync = m_fields->sync->value();
    // With 3 sync sectors a cycle needs at least 6 sectors. At 5 the message appears and none of
    // the values reach the drive.
    if (sectors < 2 * sync) {
        MessageBoxText("The number of read sectors must be double as much as the number of sync sectors!");
        return;
    }
    m_drive.name = m_fields->name->text().left(16).toStdString();
    m_drive.sectorsPerCycle = sectors;
    m_drive.syncSectors = sync;
    m_drive.alias = m_fields->alias->currentIndex();
    // The group reports -1 when no button is checked, which can happen if the drive came with a
    // mode outside 0 to 2; that is stored as normal mode.
    m_drive.copyMode = std::max(0, m_fields->mode->checkedId());
}

// ---- the track list ----

TrackListDlg::TrackListDlg(const CdDriveConfig& drive, ProjektInfo* slideshow, QWidget* parent)
    : QDialog(parent)
    , m_drive(drive)
    , m_slideshow(slideshow)
{
    setObjectName("CdTrackList");
    setWindowTitle("CD Track List");
    // This changes the dialog's own copy of the configuration, not the caller's drive.
    if (m_drive.sectorsPerCycle == 0)
        m_drive.sectorsPerCycle = 27;
    m_list = new QTreeWidget(this);
    m_list->setObjectName("CdTracks");
    m_list->setColumnCount(5);
    m_list->setHeaderLabels({ "No.", "Start", "Length", "Type", "Copy" });
    m_list->setRootIsDecorated(false);
    // In this mode a click toggles one row and leaves the others selected, so several tracks can
    // be picked without a modifier key.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setMinimumSize(360, 200);
    m_list->header()->setStretchLastSection(true);
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, 70);
    m_status = new QLabel(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName("CdSelectionSummary");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout();
    left->addWidget(m_list, 1);
    left->addWidget(m_status);
    left->addWidget(m_summary);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout();
    // Adds a button to the right-hand column in call order. The text doubles as the object name,
    // so changing a label also changes the name by which the widget can be found.
    auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(text);
        connect(b, &QPushButton::clicked, this, slot);
        right->addWidget(b);
    };
    button("Play", [this] { Play(); });
    button("Stop", [this] { StopPlaying(); });
    button("Pause", [this] { Pause(); });
    button("Resume", [this] { ResumePlaying(); });
    button("Select all tracks", [this] { SelectAll(true); });
    button("Deselect all tracks", [this] { SelectAll(false); });
    button("Copy selected track(s)...", [this] { CopySelected(); });
    // A disc image has no tray.
    if (!IsCdImage(m_drive.source)) {
        button("Open", [this] { OpenTray(); });
        button("Close tray", [this] { CloseTray(); });
    }
    right->addStretch(1);
    button("Close", [this] { reject(); });
    layout->addLayout(right);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateSummary(); });

    std::string error;
    // Without a disc object the dialog still opens, with an empty list. The methods therefore test
    // m_disc before they use it.
    m_disc = cd::Disc::Open(m_drive.source, &error);
    if (!m_disc) {
        MessageBoxText("Error while accessing the drive!");
        m_status->setText("CD not inserted");
    } else if (m_disc->Present()) {
        // The answer is dropped here because the list is filled right away; from now on Poll acts
        // on the answers.
        m_disc->Changed();
        Fill();
        m_status->setText("CD inserted");
    } else {
        m_disc->Changed();
        m_status->setText("CD not inserted");
    }
    UpdateSummary();
    // The timer starts last, when the list and both labels that Poll writes to exist.
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, [this] { Poll(); });
    m_timer->start();
    ApplyPlainDialogLook(*this);
}

TrackListDlg::~TrackListDlg() = default;

// Rebuilds all rows, which also drops the selection.
void TrackListDlg::Fill()
{
    m_list->clear();
    if (!m_disc)
        return;
    for (int32_t n = 1; n <= m_disc->TrackCount(); ++n) {
        cd::TrackInfo t;
        if (!m_disc->Track(n, &t))
            continue;
        QString const line = QString::fromStdString(CdTrackLine(t));
        auto* row = new QTreeWidgetItem(m_list);
        int column = 0;
        // Empty parts are skipped, so doubled tabs used for alignment in the text line do not push
        // later fields into the wrong column.
        for (const QString& field : line.split('\t', Qt::SkipEmptyParts))
            row->setText(column++, field.trimmed());
        row->setData(0, Qt::UserRole, line);
    }
}

// Runs on each timer tick. While the busy flag is up the disc is not even asked, so the timer does
// not get in the way of a running operation.
void TrackListDlg::Poll()
{
    if (m_busy || !m_disc || !m_disc->Changed())
        return;
    if (m_disc->Present()) {
        m_status->setText("CD inserted");
        Fill();
    } else {
        m_status->setText("CD not inserted");
        m_list->clear();
    }
    UpdateSummary();
}

// The numbers come in list order, not in the order of clicking, so tracks are also copied in
// ascending order.
std::vector<int32_t> TrackListDlg::SelectedTracks() const
{
    std::vector<int32_t> tracks;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            tracks.push_back(i + 1);
    return tracks;
}

// Shows the number and length of the selected audio tracks and returns the bytes their copy needs.
// Data tracks are left out of the sums. It returns 0 while busy, without a disc or when a track
// cannot be read.
int64_t TrackListDlg::UpdateSummary()
{
    if (m_busy || !m_disc || !m_disc->Present()) {
        m_summary->setText(QString());
        return 0;
    }
    int64_t count = 0, frames = 0;
    for (int32_t n : SelectedTracks()) {
        cd::TrackInfo t;
        if (!m_disc->Track(n, &t)) {
            MessageBoxText("Error while accessing the drive!");
            return 0;
        }
        if (t.data)
            continue;
        ++count;
        frames += t.length;
    }
    int64_t const bytes = CdRequiredBytes(frames);
    m_summary->setText(QString::fromStdString(CdSelectionSummary(count, frames, bytes)));
    return bytes;
}

void TrackListDlg::SelectAll(bool select)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        m_list->topLevelItem(i)->setSelected(select);
    // The closing call brings the summary up to date even if no row changed its state.
    UpdateSummary();
}

// Plays only the first of the selected tracks, after ruling out an empty selection, an unreadable
// track and a data track.
void TrackListDlg::Play()
{
    std::vector<int32_t> const tracks = SelectedTracks();
    if (tracks.empty()) {
        MessageBoxText("No CD track is selected!");
        return;
    }
    cd::TrackInfo t;
    if (!m_disc || !m_disc->Track(tracks.front(), &t)) {
        MessageBoxText("Error while playing the CD!");
        return;
    }
    if (t.data) {
        MessageBoxText("CD track is a data track!");
        return;
    }
    // "Play" on the track that plays stops it.
    if (tracks.front() == m_playingTrack && Playing()) {
        StopPlaying();
        return;
    }
    // Raised around the start of playback so that Poll leaves the disc alone meanwhile.
    m_busy = true;
    // A drive that cannot play audio itself (a disc image) plays through
    // the sound card.
    if (PlayCdFrames(m_drive.source, t.start, t.length, CdPreviewWavePath()))
        m_playingTrack = tracks.front();
    else
        MessageBoxText("Error while playing the CD!");
    m_busy = false;
}

// Sound can come from two places: the sound card, where playback unit 0 plays a wave file, or the
// drive itself. Either one counts.
bool TrackListDlg::Playing() const
{
    PlaybackUnit* unit = PlaybackUnitAt(0);
    if (ThePlaybackState().playing && unit && unit->playMode == kPlayWaveFiles)
        return true;
    return m_disc && m_disc->Playing();
}

// Ends both kinds of playback. The drive is told to stop only when it plays or is paused, so an
// idle drive causes no error message.
void TrackListDlg::StopPlaying()
{
    m_playingTrack = 0;
    PlaybackUnit* unit = PlaybackUnitAt(0);
    if (ThePlaybackState().playing && unit && unit->playMode == kPlayWaveFiles)
        StopSourcePlayback();
    if (m_disc && (m_disc->Playing() || m_disc->Paused()) && !m_disc->Stop())
        MessageBoxText("Error while stopping the CD!");
}

void TrackListDlg::OpenTray()
{
    m_busy = true;
    // Playback ends before the tray moves.
    StopPlaying();
    if (m_disc && !m_disc->Eject())
        MessageBoxText("Error while accessing the drive!");
    m_busy = false;
}

void TrackListDlg::CloseTray()
{
    m_busy = true;
    StopPlaying();
    if (m_disc && !m_disc->CloseTray())
        MessageBoxText("Error while accessing the drive!");
    m_busy = false;
}

// Acts only on a disc that reports itself as playing; otherwise the button does nothing.
void TrackListDlg::Pause()
{
    if (m_disc && m_disc->Playing() && !m_disc->Pause())
        MessageBoxText("Error while stopping the CD!");
}

void TrackListDlg::ResumePlaying()
{
    if (m_disc && m_disc->Paused() && !m_disc->Resume())
        MessageBoxText("Error while resuming!");
}

// Works in stages: check the selection, settle the file name, rule out an open project of that
// name, check the disk space, copy all tracks into one file, then open it and place the parts.
// Until the writer is created, every return leaves the disk as it was.
void TrackListDlg::CopySelected()
{
    // Lowers the flag in its destructor, because the copy has several early returns and a flag
    // left up would stop the polling for good.
    struct Busy {
        bool& flag;
        explicit Busy(bool& f)
            : flag(f)
        {
            flag = true;
        }
        ~Busy() { flag = false; }
    };
    std::vector<int32_t> const tracks = SelectedTracks();
    if (tracks.empty() || !m_disc) {
        MessageBoxText("No CD track is selected!");
        return;
    }
    if ((m_disc->Playing() || m_disc->Paused()) && !m_disc->Stop()) {
        MessageBoxText("Error while stopping the CD!");
        return;
    }
    bool convert = false;
    if (Settings().Flags & 0x80000) {
        // The answers are numbered by button: 0 converts after the copy, 1 gives up and 2 keeps
        // the track as it is.
        int const choice = ui::ShowChoice("The slideshow's sample rate is 22 KHz. Try converting the audio track or "
                                          "continue and take the track as it is.",
            "", { "Convert", "Cancel", "Continue" }, 0);
        if (choice == 1)
            return;
        convert = choice == 0;
    }
    fs::path folder = Settings().HDDirectory;
    fs::path wave = folder / ("CDTracks" + std::to_string(CdCopyCounter()) + ".WAV");
    if (!ChooseCdTrackWave(folder, wave))
        return;
    std::error_code ec;
    // Open projects are known by their .HDP name, so CDTracks1.WAV is looked up as CDTracks1.HDP.
    // Name and folder must both match, which allows equal names in different folders.
    std::string const hdp = fs::path(wave).replace_extension(".HDP").filename().string();
    for (ListNode* n = FirstNode(&Engine()->waveProjekts); n; n = NextNode(n)) {
        ProjektInfo* p = AsProjekt(n);
        if (hdp == p->name && fs::path(p->folder) == wave.parent_path()) {
            char text[1024];
            std::snprintf(text, sizeof text, "Cannot open HD-Project \n%s\ntwice!", (wave.parent_path() / hdp).c_str());
            MessageBoxText(text);
            return;
        }
    }
    // Must run before the busy flag is raised below, since a busy dialog reports 0 bytes and the
    // copy would end here.
    int64_t const required = UpdateSummary();
    if (required == 0)
        return;
    fs::space_info const space = fs::space(wave.parent_path(), ec);
    // Asks for 1000 bytes beyond the computed need. If the free space cannot be determined, the
    // copy goes ahead without a warning.
    if (!ec && int64_t(space.available) < required + 1000) {
        std::string const drive = wave.parent_path().string();
        char text[1024];
        std::snprintf(text, sizeof text,
            "Warning!\n The free disk space on drive '%s' is\n%s Bytes, but this project requires\n%s Bytes!",
            drive.c_str(), FormatNumberGrouped64(int64_t(space.available)).c_str(),
            FormatNumberGrouped64(required).c_str());
        if (!Confirm(text, "Continue", "Cancel"))
            return;
    }

    Busy const busy(m_busy);
    std::vector<int64_t> shares;
    int32_t error = 0;
    int64_t allBytes = 0;
    {
        // The writer lives in its own block so that it is destroyed before the file is removed or
        // opened as a project.
        CHDSave writer(wave.string());
        if (writer.Lasterror()) {
            MessageBoxText("Error while opening the wave file!");
            return;
        }
        for (int32_t n : tracks) {
            cd::TrackInfo t;
            if (!m_disc->Track(n, &t)) {
                error = kCdErrorGeneral;
                ShowCopyError(error);
                break;
            }
            // A data track ends the loop without setting an error, so the tracks copied before it
            // are still opened and placed.
            if (t.data) {
                MessageBoxText("CD track is a data track!");
                break;
            }
            char title[64];
            std::snprintf(title, sizeof title, "Copying CD Track No. %ld", long(n));
            Shell().SetStatusText(title);
            int64_t const before = writer.Bytes();
            CMyDAC copier(m_disc.get(), &writer, t.start, t.length, title);
            if (copier.Lasterror()) {
                MessageBoxText("Error starting data copy!");
                error = copier.Lasterror();
                break;
            }
            copier.Copy();
            if (copier.Lasterror()) {
                error = copier.Lasterror();
                ShowCopyError(error);
                break;
            }
            // Keeps each track's part of the common file in stereo samples of 16 bits, four bytes
            // each. One second of CD sound, 176400 bytes, gives 44100.
            shares.push_back((writer.Bytes() - before) / 4);
        }
        allBytes = writer.Bytes();
    }
    if (error == kCdErrorUserAbort) {
        // The user stopped the copy: nothing of it is kept.
        fs::remove(wave, ec);
        return;
    }
    // After any other error no project is made, even if some tracks were copied completely.
    if (error || shares.empty() || allBytes == 0)
        return;
    ProjektInfo* project = OpenFileAsProjekt(wave.string(), 0, m_slideshow, false, 0, 0);
    if (!project)
        return;
    // Comes before the placement because that measures against the project's length, which must be
    // the final one.
    if (convert)
        HalveSampleRate(project);
    if (m_slideshow && m_slideshow->kind == kProjektSlideshow) {
        int32_t position = GetArrangementEnd(m_slideshow);
        int32_t const track = DefaultTrackForFile(wave.string());
        int64_t from = 0;
        // Converts copied samples to project samples. With shares of 1000 and 500 and a project
        // length of 750 the scale is 0.5, so the parts become 0 to 500 and 500 to 750.
        double const scale = double(project->length) / double(allBytes / 4);
        PlayListEntry* placed = nullptr;
        for (int64_t samples : shares) {
            PlayListEntry* object = InsertFileAtPosition(
                wave.string(), wave.string().c_str(), track, position, m_slideshow, kInsertAll, true, 0, 0);
            // If a part cannot be inserted, the earlier ones stay in place and the rest are left
            // out.
            if (!object)
                break;
            auto const a = int32_t(double(from) * scale);
            // The limit keeps a part from reaching past the end of the project.
            auto const b = std::min(project->length, int32_t(double(from + samples) * scale));
            object->sourceStart = a;
            object->sourceEnd = b;
            // The object is shortened from the whole file to its own part. Its end is then the
            // next start, so the tracks follow each other without a gap.
            object->end = object->start + (b - a);
            object->displayEnd = object->end;
            position = object->end;
            from += samples;
            placed = object;
        }
        // Done once after the loop, so all parts of a copy share a single undo entry.
        ++m_slideshow->changeCounter;
        CreateUndoProjekt(m_slideshow);
        // The track the parts went on: a slideshow with fewer tracks takes
        // them on another one than the file's default.
        if (SampleInfo* on = placed ? FindTrackOfEntryIn(m_slideshow, placed) : nullptr) {
            int32_t const number = GetTrackNum(m_slideshow, on);
            Shell().RedrawTrackRange(m_slideshow, number, number);
        }
    }
    // Reached only when a project was opened, so a failed or cancelled copy offers the same number
    // again.
    ++CdCopyCounter();
}

// ---- the drive list ----

CDriveDlg::CDriveDlg(ProjektInfo* slideshow, QWidget* parent)
    : QDialog(parent)
    , m_slideshow(slideshow)
    , m_drives(SystemCdDrives())
{
    setObjectName("CdDriveList");
    setWindowTitle("List of SCSI CD ROM Drives");
    m_list = new QListWidget(this);
    m_list->setMinimumSize(380, 160);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto* right = new QVBoxLayout();
    auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(text);
        connect(b, &QPushButton::clicked, this, slot);
        right->addWidget(b);
    };
    button("Track list...", [this] { OpenTrackList(); });
    button("Configuration...", [this] { Configure(); });
    button("Reset", [this] { Reset(); });
    button("Add drive", [this] { AddDrive(); });
    button("Clear drive", [this] { ClearDrive(); });
    button("Save setup", [this] { SaveSetup(); });
    button("Load setup", [this] { LoadSetup(); });
    right->addStretch(1);
    button("Close", [this] { accept(); });
    layout->addLayout(right);
    // Fills the list for the first time. The first row is then made current so that the buttons
    // have a drive to act on.
    Redraw();
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    ApplyPlainDialogLook(*this);
}

// Remembers the row because clearing the list loses it. If the last of three drives was removed,
// row 2 is clamped to 1; with no earlier row, -1 becomes 0.
void CDriveDlg::Redraw()
{
    int const row = m_list->currentRow();
    m_list->clear();
    for (const CdDriveConfig& d : m_drives)
        m_list->addItem(QString::fromStdString(DriveLine(d)));
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::clamp(row, 0, m_list->count() - 1));
}

// Falls back to 0 when no row is current. That is a valid index only for a non-empty list, so
// callers test for an empty one first.
int32_t CDriveDlg::Selected() const { return m_list->currentRow() >= 0 ? m_list->currentRow() : 0; }

void CDriveDlg::OpenTrackList()
{
    if (m_drives.empty())
        return;
    // The track list gets a copy, so nothing it adjusts comes back into this list.
    CdDriveConfig const drive = m_drives[size_t(Selected())];
    TrackListDlg tracks(drive, m_slideshow, this);
    tracks.exec();
}

void CDriveDlg::Configure()
{
    if (m_drives.empty())
        return;
    // Unlike the track list, the set-up dialog is given the list's own entry, hence the redraw
    // after acceptance.
    CConfigDlg config(m_drives[size_t(Selected())], this);
    if (config.exec() == QDialog::Accepted)
        Redraw();
}

// Discards all changes made in the dialog, including added and removed drives, and reads the
// system's drives again.
void CDriveDlg::Reset()
{
    m_drives = SystemCdDrives();
    Redraw();
}

void CDriveDlg::AddDrive()
{
    ui::FileDialogRequest request;
    request.open = true;
    request.title = "Add drive";
    request.filter = "Disc images (*.cue)|*.cue|All Files (*.*)|*.*||";
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return;
    // The new entry is built outside the list and joins it only if the set-up dialog is accepted,
    // so cancelling leaves nothing behind.
    CdDriveConfig drive;
    drive.source = request.chosenPaths.front();
    drive.name = "<New Drive>";
    drive.alias = 18;
    CConfigDlg config(drive, this);
    if (config.exec() != QDialog::Accepted)
        return;
    m_drives.push_back(drive);
    Redraw();
}

void CDriveDlg::ClearDrive()
{
    if (m_drives.empty())
        return;
    m_drives.erase(m_drives.begin() + Selected());
    Redraw();
}

void CDriveDlg::SaveSetup()
{
    ui::FileDialogRequest request;
    request.open = false;
    request.title = "Name for effect setup file...";
    request.filter = "CD configuration (*.cfg)|*.cfg|All Files (*.*)|*.*||";
    request.folder = ProgramFolder().string();
    request.fileName = "*.cfg";
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return;
    fs::path path = request.chosenPaths.front();
    // Only a name without any ending gets one: "studio" becomes "studio.cfg", while "studio.txt"
    // stays.
    if (!path.has_extension())
        path.replace_extension(".cfg");
    if (!StoreCdDrives(m_drives, path.string()))
        MessageBoxText("Error while writing data!");
}

void CDriveDlg::LoadSetup()
{
    ui::FileDialogRequest request;
    request.open = true;
    request.title = "Name for effect setup file...";
    request.filter = "CD configuration (*.cfg)|*.cfg|All Files (*.*)|*.*||";
    request.folder = ProgramFolder().string();
    request.fileName = "*.cfg";
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return;
    // Replaces the whole list rather than adding to it; after a failed read the old drives are
    // still there.
    if (!ReadCdDrives(m_drives, request.chosenPaths.front()))
        MessageBoxText("Error while reading data!");
    Redraw();
}

// Blocks until the dialog closes. The drive list belongs to the dialog, so changes that were not
// saved to a set-up file end with it.
void ShowCDDriveConfiguration(ProjektInfo* slideshow)
{
    CDriveDlg drives(slideshow);
    drives.exec();
}

} // namespace vistrel
