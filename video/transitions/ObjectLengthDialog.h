#pragma once
// "Set picture duration" and "Set transition duration": one length in
// seconds with a fader (1/25 s steps from 0.04 s to 20 s) and its edit, for
// one slide or, with "Apply to all", for every slide of the storyboard.
// Controls by id: edit 1242, fader 513, OK 1, Cancel 2, "Apply to all" 113.
//
// Thread: the user-interface thread.

#include <QDialog>

class QLineEdit;
class QSlider;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

class CObjectLengthDlg : public QDialog {
public:
    enum Mode { PictureDuration = 0, TransitionDuration = 1 };

    CObjectLengthDlg(Mode mode, ProjektInfo* project, PlayListEntry* object, QWidget* parent);

    /// The fader's position in 1/25 s.
    int FaderValue() const;
    QWidget* Control(int id) const;

private:
    void FaderMoved(int value);
    void EditLeft();
    void Apply(bool toAll);

    Mode m_mode;
    ProjektInfo* m_project;
    PlayListEntry* m_object;
    QLineEdit* m_edit;
    QSlider* m_fader;
};

/// Runs the dialog in picture mode on `object` when its source is a
/// picture; false without a dialog otherwise.
bool EditPictureDuration(ProjektInfo* project, PlayListEntry* object);
/// Runs the dialog in transition mode on `object`; false without both.
bool EditTransitionLength(ProjektInfo* project, PlayListEntry* object);

} // namespace vistrel
