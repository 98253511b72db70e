#pragma once
// The "Audio track damping" dialog (template 891): the damping ratio (6, 9
// or 12 dB), the cross-fade times at the start and the end (0.1 to 2.0
// seconds) and "Soundtracks only". Every control writes the settings at
// once; with settings handed in, OK keeps the changes and Cancel puts the
// values back; without, the dialog loads its own and saves what was changed
// when it goes.
//
// EditTrackDamping is the document command "Automatic track damping...":
// it edits the settings for the current object of a slideshow.
//
// Thread: the user-interface thread.

#include "audio/TrackDampingSettings.h"
#include "controls/BeautyDialog.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

constexpr int kTrackDampingTemplate = 891;

enum TrackDampingControl : int {
    kDamping6Db = 978,
    kDamping9Db = 979,
    kDamping12Db = 980,
    kDampingFadeIn = 981,
    kDampingFadeOut = 986,
    kDampingCrossFadesLabel = 982,
    kDampingStartLabel = 983,
    kDampingEndLabel = 984,
    kDampingSoundtracksOnly = 988,
};

class CAudioTrackDampingDlg final : public CMyBeautyDialog {
public:
    /// `settings` null: the dialog loads and owns its own.
    CAudioTrackDampingDlg(TrackDampingSettings* settings, QWidget* parent);
    ~CAudioTrackDampingDlg() override;

    TrackDampingSettings& Settings() { return *m_settings; }
    QWidget* Control(int id) const;

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TrackDampingSettings* m_settings;
    std::unique_ptr<TrackDampingSettings> m_owned;
    QRadioButton* m_ratios[3] = {};
    QLineEdit* m_fadeIn = nullptr;
    QLineEdit* m_fadeOut = nullptr;
    QCheckBox* m_soundtracksOnly = nullptr;
};

/// The command "Automatic track damping...": nothing without a project or
/// an object; else runs the dialog on freshly loaded settings and saves
/// what was changed.
void EditTrackDamping(ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
