#pragma once
// What the whole-program tests of the main road share: dropping files on the
// arranger view as a file manager does, reading a sound file as sox reads
// it, the offline mix a playback or an export must equal, the bytes of a
// saved slideshow, commands sent as the menus send them, keys pressed in
// the arranger view, and a slideshow's view.

#include "imaging/PackedDIB.h"
#include "platform/testing/Deadline.h"

#include <QPoint>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QDialog;
class QMenu;
class QWidget;

namespace shell {
class CRud4View;
}
namespace vistrel {
class CAviExportDlg;
class CMainFrame;
class FullScreenWindow;
struct ProjektInfo;
}

namespace vistrel::testing {

/// The full-screen window while it is shown, else null.
FullScreenWindow* OpenFullScreenWindow();

/// Drops `paths` onto the middle of the arranger view (or at `at`) as a
/// file manager does: a drag entering, then the drop. False when either is
/// refused.
bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths);
bool DropFiles(shell::CRud4View& view, const std::vector<std::string>& paths, QPoint at);

/// The bytes of `project` saved by the program to `path`, with the clock
/// held still so that two saves of the same slideshow are alike.
std::string SavedProjektBytes(ProjektInfo* project, const std::filesystem::path& path);

/// The 16-bit stereo samples of a sound file as sox reads them; empty when
/// sox cannot read it.
std::vector<int16_t> SoxSamples(const std::string& path);

/// The offline mix of [from, to) of the slideshow through the arrangement
/// mixer, in buffers of 4096 frames. The mixer plays the project's marked
/// range: [from, to) is marked while it mixes and the mark given back
/// after; the mixer's read pointers are released. Empty when a buffer
/// fails.
std::vector<int16_t> OfflineMix(ProjektInfo* project, int32_t from, int32_t to);

/// The sound and picture streams of a media file as ffprobe reports them,
/// video frames counted: one map of field to value per stream (a DVD's
/// navigation packets left out).
std::vector<std::map<std::string, std::string>> ProbeStreams(const std::string& path);
/// The picture with index `frame` of the file's first video stream as
/// ffmpeg decodes it: top-down RGB.
std::string DecodedFrame(const std::string& path, int frame);
/// The signal-to-noise ratio in dB of the decoded top-down RGB picture
/// against the renderer's 24-bit bottom-up frame of the same size.
double Psnr(const std::string& rgb, const PackedDIB* frame, int width, int height);
/// What a film must show of the slideshow: its video stream of `codec` at
/// `width` x `height` and `rate` frames a second lasts as long as the
/// slideshow (within one frame), and its pictures at `seconds` are the
/// renderer's with its titles rendered at the film's size (PSNR at least
/// 35 dB). The film is copied into the build's
/// screenshot folder to be looked at.
void ExpectFilm(ProjektInfo* project, const std::string& path, const std::string& codec, int width, int height,
    const std::string& rate, double framesPerSecond, const std::vector<double>& seconds);

/// Chooses an item of the popup menu that opens next, as a hand does: once
/// a popup is up it clicks the item whose text is the first of `path` (an
/// item's key after its tab left out), a sub-menu's title opening that
/// sub-menu for the next text, until the last is clicked. Gives up (and
/// closes the popups) after `giveUpMs`.
class PopupChooser {
public:
    explicit PopupChooser(QStringList path, int giveUpMs = kStateDeadlineMs);
    ~PopupChooser();
    /// True once the last item was clicked.
    bool Chosen() const { return m_chosen; }
    /// The texts of the items of each popup seen, for a failure message.
    const QStringList& Seen() const { return m_seen; }

private:
    void Look();

    QStringList m_path;
    int m_index = 0;
    bool m_chosen = false;
    QMenu* m_last = nullptr;
    QStringList m_seen;
    QTimer m_poll;
    QTimer m_giveUp;
};

/// Answers the program's dialogs (those run through RunDialog) in order,
/// each answer shown its dialog; a dialog without an answer left fails the
/// test and is cancelled. Installed while it lives.
class DialogAnswers {
public:
    using Answer = std::function<int(QDialog&)>;
    DialogAnswers();
    ~DialogAnswers();
    void Add(Answer answer) { m_answers.push_back(std::move(answer)); }
    size_t Pending() const { return m_answers.size(); }
    int Answered() const { return m_answered; }

private:
    std::deque<Answer> m_answers;
    int m_answered = 0;
};

/// Sends command `id` to the main window as its menus and keys send it;
/// false when nothing handled it.
bool Choose(CMainFrame& frame, uint32_t id);

/// Gives the arranger view `view` of the active main window the keyboard
/// and presses `key` there.
void PressInView(CMainFrame& frame, QWidget& view, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

/// The arranger view of `project`, or null.
shell::CRud4View* ViewOf(ProjektInfo* project);

/// Chooses in the AVI writer's settings the size button `sizeButton`, 25
/// frames/s and the MPEG-4 Part 2 compressor, as a user does; OK is left to
/// the caller.
void ChooseAviSettings(CAviExportDlg& dialog, int sizeButton);

/// A dialog runner's answer where only the AVI writer's settings may open:
/// 320 x 240 at 25 frames/s with the MPEG-4 Part 2 compressor, then OK, as a
/// user chooses them; counts the dialog in `asked`. Any other dialog fails
/// the test and is cancelled.
int AnswerAviSettings(QDialog& shown, int& asked);

/// Answers the writers' settings dialogs as a user does: the MPEG encoder
/// settings with OK as proposed; the AVI video export settings as
/// AnswerAviSettings does. Counts what it answered; any other dialog fails
/// the test and is cancelled.
struct ExportSettingsAnswers {
    int mpeg = 0;
    int avi = 0;
    int operator()(QDialog& shown);
};

/// Plays [from, to) of `project` once, started by the space key on the
/// video monitor as a user starts it, and waits for the end (a minute at
/// the most); then the playback units are closed.
void PlayRangeOnce(ProjektInfo* project, int32_t from, int32_t to);

}  // namespace vistrel::testing
