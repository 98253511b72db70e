#pragma once
// The dialogs that act on one object of a slideshow or on the slideshow
// itself: "Object properties" (the source's file information and the
// object's name), the lock options, the level popup (a fader and "Mute"
// for one object or every sounding object) and the text attached to a
// slideshow (its ".ASC" file).
//
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

class QPlainTextEdit;
class QSlider;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

class CObjectEd : public QDialog {
public:
    CObjectEd(ProjektInfo* project, PlayListEntry* object, QWidget* parent);
    PlayListEntry* Object = nullptr;

protected:
    void accept() override;

private:
    ProjektInfo* m_project;
};

/// Command 32973: false without a project or current object; else the
/// video import properties for a video source, "Object properties"
/// otherwise.
bool ShowObjectProperties(ProjektInfo* project);

/// The four lock switches of `Flags`: control id and bit.
struct LockOption {
    int control;
    int32_t bit;
    const char* text;
};
extern const LockOption kLockOptions[4];

class CLockOptions : public QDialog {
public:
    explicit CLockOptions(QWidget* parent);
protected:
    void accept() override;
};
/// Command 33061: the lock options; OK writes the four bits.
void EditLockOptions();

class CObjectNoiseDlg : public QDialog {
public:
    /// With `object` that object alone; without, every sounding object,
    /// the first one the reference.
    CObjectNoiseDlg(ProjektInfo* project, PlayListEntry* object, QWidget* parent);
    bool Valid() const { return m_reference != nullptr; }
    QSlider* Fader() const { return m_fader; }
    /// The level of fader position `position`: position x 0.1 - 40 dB.
    static double LevelOfPosition(int position) { return position * 0.1 - 40.0; }

protected:
    bool event(QEvent* event) override;

private:
    void FaderMoved(int position);
    void MuteClicked(bool on);
    std::vector<PlayListEntry*> Targets(int32_t sampleFlags) const;

    ProjektInfo* m_project;
    PlayListEntry* m_object;
    PlayListEntry* m_reference = nullptr;
    QSlider* m_fader = nullptr;
    bool m_closing = false;
};
/// The level popup at (x, y) in the client coordinates of `window` (the
/// project's view when null); a coordinate equal to the largest int keeps
/// the centred place. 1 when shown, 0 without a project or reference
/// object.
constexpr int kKeepCentred = std::numeric_limits<int>::max();
int ShowObjectLevelPopup(ProjektInfo* project, PlayListEntry* object, QWidget* window, int x, int y);

class CHelp : public QDialog {
public:
    CHelp(ProjektInfo* project, QWidget* parent);
    bool ShowOnLoad() const; ///< check box 261
    bool ReadOnly() const;   ///< check box 262
    QPlainTextEdit* Edit() const { return m_edit; }
    /// The ".ASC" file of `project`: its folder, its name with ".ASC".
    static std::string TextFilePath(const ProjektInfo* project);

protected:
    void accept() override;

private:
    ProjektInfo* m_project;
    QPlainTextEdit* m_edit = nullptr;
};
/// Command 33000: the slideshow's text; OK writes the text when it changed
/// and the two switches into the slideshow's flag word.
void EditAttachedText(ProjektInfo* project);

/// Flag word bits of a slideshow kept by the text dialog.
constexpr int32_t kProjektTextReadOnly = 0x4;
constexpr int32_t kProjektShowTextOnLoad = 0x8;

} // namespace vistrel
