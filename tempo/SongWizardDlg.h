#pragma once
// The song wizard's window (command 22764 "Song wizard"): a modeless
// skinned dialog over the active slideshow. "Style" opens the style
// chooser below the button, which fills the instrument list with the
// style's proposal; the user sets the song length in seconds and makes a
// song ("Create a new song"), adds to it ("Append to song") or lays single
// instruments again ("Replace selected instruments"). Undo and Redo work on
// the slideshow and mark the song again; Play and Stop play it. While a
// song is made the window is disabled and only Escape stops the pass.
//
// The pool is the folder of the setting "SoundPoolHDDirectory", while that
// is empty the small pool the program ships ("SoundPool" in the build
// folder); when it holds no instruments the folder picker asks for one and
// the setting keeps the choice.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "tempo/SongWizard.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace vistrel {

class FolderSoundPool;

/// Control ids of the wizard.
constexpr int kSongStyleButton = 772;
constexpr int kSongStyleText = 801;
constexpr int kSongInstrumentList = 802;
constexpr int kSongLengthEdit = 719;
constexpr int kSongCreate = 323;
constexpr int kSongAppend = 326;
constexpr int kSongReplace = 742;
constexpr int kSongUndo = 778;
constexpr int kSongRedo = 779;
constexpr int kSongPlay = 328;
constexpr int kSongStop = 327;
constexpr int kSongBounce = 985;
/// The style chooser's list.
constexpr int kSongStyleList = 112;

/// The style chooser (dialog 817 "What's your style?"): the pool's styles
/// with the current one selected; OK makes the selected one current.
class CSongWizStyleDlg : public QDialog {
public:
    CSongWizStyleDlg(SoundPoolProvider& pool, QWidget* parent);
    void accept() override;
    QListWidget* List() const { return m_list; }

private:
    SoundPoolProvider& m_pool;
    QListWidget* m_list = nullptr;
};

class CSongWizardDlg : public CMyBeautyDialog {
public:
    CSongWizardDlg(ProjektInfo* slideshow, std::unique_ptr<FolderSoundPool> pool, QWidget* parent);
    ~CSongWizardDlg() override;

    QWidget* Control(int id) const;
    SongWizard& Wizard() { return m_wizard; }
    ProjektInfo* Slideshow() const { return m_wizard.slideshow; }

    /// Opens the style chooser below the Style button; after OK the list
    /// holds the style's instruments.
    void ChooseStyle();
    /// Fills the instrument list from the current style's proposal.
    void FillInstrumentList();
    /// The buttons' commands (323, 326, 742, 778, 779, 327, 328).
    void OnCommand(int id);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void ReadSelection();
    void OnLengthEdited();
    void StartFlashing();
    void EnableControls(bool enable);
    void MarkSong();

    SongWizard m_wizard;
    std::unique_ptr<FolderSoundPool> m_pool;
    QLabel* m_styleText = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_length = nullptr;
    QTimer* m_flash = nullptr;
    int m_flashCount = 0;
    bool m_styleAsked = false;
    bool m_editing = false;
};

/// Command 22764: opens the wizard over `slideshow` (or brings the open one
/// to the front). Nothing without a slideshow.
void OpenSongWizard(ProjektInfo* slideshow);
/// The open wizard, or null.
CSongWizardDlg* OpenedSongWizard();

} // namespace vistrel
