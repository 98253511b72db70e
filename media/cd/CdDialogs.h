#pragma once
// The audio-CD dialogs: the list of CD drives (the system's drives and the
// disc images that the setting "Images" of section "CD" in "orvel.ini"
// names, separated by ';') with their copy set-up, the set-up of one drive,
// and the track list of a drive's disc, which plays tracks and copies the
// selected ones into one wave file that becomes objects at the end of the
// slideshow. The drive set-up file (".cfg") is an ini file of the program.
//
// Thread: the user-interface thread.

#include "platform/cd/CdDrive.h"

#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QTimer;
class QTreeWidget;

namespace vistrel {

struct ProjektInfo;

/// The copy set-up of one drive of the list.
struct CdDriveConfig {
    std::string source; ///< device path or ".cue" image
    std::string name;
    int32_t alias = 0; ///< 0 to 19, into CdAliasName
    int32_t sectorsPerCycle = 27;
    int32_t syncSectors = 3;
    int32_t copyMode = 0; ///< 0 normal, 1 sector synchronization, 2 burst copy
};

/// The alias names of the drive types (0 to 19).
const char* CdAliasName(int32_t index);
/// The drives as the system and the image setting give them.
std::vector<CdDriveConfig> SystemCdDrives();
/// Writes or reads a drive set-up file; false when it cannot be written or
/// read (the list is then unchanged).
bool StoreCdDrives(const std::vector<CdDriveConfig>& drives, const std::string& path);
bool ReadCdDrives(std::vector<CdDriveConfig>& drives, const std::string& path);

/// "SCSI CD ROM Configuration": edits one drive's set-up. OK with fewer
/// read sectors than twice the sync sectors is refused with a message and
/// leaves the drive as it was.
class CConfigDlg : public QDialog {
public:
    CConfigDlg(CdDriveConfig& drive, QWidget* parent = nullptr);
    ~CConfigDlg() override;
    void accept() override;
    class Fields;

private:
    CdDriveConfig& m_drive;
    std::unique_ptr<Fields> m_fields;
};

/// "CD Track List": the tracks of the disc in one drive.
class TrackListDlg : public QDialog {
public:
    TrackListDlg(const CdDriveConfig& drive, ProjektInfo* slideshow, QWidget* parent = nullptr);
    ~TrackListDlg() override;
    /// One row a track, its columns the fields of its line; the whole line
    /// (CdTrackLine) is the row's Qt::UserRole data.
    QTreeWidget* List() const { return m_list; }
    QLabel* Status() const { return m_status; }
    QLabel* Summary() const { return m_summary; }
    /// The selection summary: the bytes a copy of the selected audio tracks
    /// needs (0 without a disc).
    int64_t UpdateSummary();
    /// Re-reads the disc when its state changed (the timer's step).
    void Poll();
    /// Plays the first selected track; stops it instead when it is the
    /// track this list plays.
    void Play();
    void StopPlaying();
    void Pause();
    void ResumePlaying();
    /// Stops the drive and opens or closes its tray (drives only).
    void OpenTray();
    void CloseTray();
    void SelectAll(bool select);
    /// "Copy selected track(s)...".
    void CopySelected();

private:
    void Fill();
    std::vector<int32_t> SelectedTracks() const;
    /// Whether the drive, or the sound card for it, plays.
    bool Playing() const;

    CdDriveConfig m_drive;
    ProjektInfo* m_slideshow;
    std::unique_ptr<cd::Disc> m_disc;
    QTreeWidget* m_list = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_summary = nullptr;
    QTimer* m_timer = nullptr;
    bool m_busy = false;
    int32_t m_playingTrack = 0; ///< the track "Play" started last; 0 after a stop
};

/// "List of SCSI CD ROM Drives".
class CDriveDlg : public QDialog {
public:
    CDriveDlg(ProjektInfo* slideshow, QWidget* parent = nullptr);
    QListWidget* List() const { return m_list; }
    std::vector<CdDriveConfig>& Drives() { return m_drives; }
    void Redraw();
    void OpenTrackList();
    void Configure();
    void Reset();
    void AddDrive();
    void ClearDrive();
    void SaveSetup();
    void LoadSetup();

private:
    int32_t Selected() const;

    ProjektInfo* m_slideshow;
    std::vector<CdDriveConfig> m_drives;
    QListWidget* m_list = nullptr;
};

/// The command "CD-ROM configuration...": the drive list, modal.
void ShowCDDriveConfiguration(ProjektInfo* slideshow);

/// True when `source` is a disc image (a ".cue" sheet), not a drive.
bool IsCdImage(const std::string& source);
/// The wave file that a track played through the sound card is read into.
std::string CdPreviewWavePath();

/// Where a CD track is copied to: when the wave file `wave` in `folder`
/// exists already, the name the user gives in the save dialog, with the
/// extension ".WAV". False when the user cancels.
bool ChooseCdTrackWave(const std::filesystem::path& folder, std::filesystem::path& wave);

/// The copy counter that names the track list's wave files ("CDTracks%d.WAV").
int32_t& CdCopyCounter();

} // namespace vistrel
