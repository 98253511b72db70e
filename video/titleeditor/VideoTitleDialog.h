#pragma once
// The title editor: the modal skinned dialog "Title editor" in which the
// user writes and formats a title's text, picks a preset, sets the text
// colour, the font, the placement in the frame and the title's length, and
// watches the result in the video monitor. It edits the object's title
// record in place and keeps a copy for Cancel.
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "video/titleeditor/TitleEditorRules.h"

#include <QFont>
#include <QTimer>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace vistrel {

class CRichEditCtrlEx;
class QV_Fader;
class SkinPicture;
struct PlayListEntry;
struct ProjektInfo;

/// The dialog's template number and its control numbers.
constexpr int kTitleEditorTemplate = 107;
constexpr int kTitleTextControl = 781;
constexpr int kTitlePresetCombo = 799;
constexpr int kTitleColourButton = 321;
constexpr int kTitleFontButton = 320;
constexpr int kTitleLengthEdit = 1064;
constexpr int kTitleLengthSpin = 1065;
constexpr int kTitleHorizontalFader = 798;
constexpr int kTitleVerticalFader = 797;
constexpr int kTitleVideoTest = 189;
constexpr int kTitleDelete = 166;

class CVideoTitle : public CMyBeautyDialog {
public:
    /// The editor on the title `object` of `project` (both must outlive it).
    CVideoTitle(PlayListEntry* object, ProjektInfo* project, QWidget* parent = nullptr);
    ~CVideoTitle() override;

    /// The name built from the text by OK and Cancel.
    const std::string& TitleName() const { return m_name; }
    bool IsTesting() const { return m_testing; }
    bool IsDirty() const { return m_dirty; }
    /// The spin's position and range (seconds).
    int32_t LengthSeconds() const { return m_spinPosition; }
    int32_t LengthMaximum() const { return m_spinMaximum; }

    /// The rich edit control holding the title text.
    CRichEditCtrlEx& TextControl() { return *m_text; }

    /// Runs the change timer's work at once (the text was changed).
    void FlushTextChange();

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    void accept() override;
    void reject() override;

private:
    void Layout();
    void ShowTitle();
    void FillPresetCombo();
    void SetTitlePlacement(double vertical, double horizontal, bool refresh);
    void StopEditorPreview();
    void RefreshTitlePreview(bool render, bool startTest, bool middle);
    void MakeTitleName();
    void UpdateFontAndColourControls();
    void SelectWholeTextWhenNoneOrAll();
    void OnTextChanged();
    void OnSelectionChanged();
    void OnFont();
    void OnColour();
    void OnLengthEdited();
    void StepLength(int delta);
    void OnPresetChosen(int index);
    void OnTestTimer();
    void OnDeleteTitle();
    void SetKeyModeWhite(bool white);
    win::COLORREF KeyBackground() const;

    PlayListEntry* m_object;
    ProjektInfo* m_project;
    int32_t m_rate = 44100;
    CRichEditCtrlEx* m_text = nullptr;
    QComboBox* m_presets = nullptr;
    QPushButton* m_fontButton = nullptr;
    QPushButton* m_colourButton = nullptr;
    win::COLORREF m_colour = win::COLORREF(-1);
    QLineEdit* m_lengthEdit = nullptr;
    QToolButton* m_spinUp = nullptr;
    QToolButton* m_spinDown = nullptr;
    QPushButton* m_testButton = nullptr;
    QV_Fader* m_horizontal = nullptr;
    QV_Fader* m_vertical = nullptr;
    std::unique_ptr<SkinPicture> m_faderTracks;
    std::unique_ptr<SkinPicture> m_faderThumbs;
    QFont m_labelFont;
    QString m_testCaption = "Video test";
    QString m_stopCaption = "Stop";
    int32_t m_spinPosition = 1;
    int32_t m_spinMaximum = 1;
    bool m_initialised = false;
    bool m_updating = false;
    bool m_dirty = false;
    bool m_testing = false;
    bool m_wholeFrame = true;
    int32_t m_testFrame = 0;
    QTimer m_changeTimer;
    QTimer m_testTimer;
    std::string m_name;
    TitleEditorSavedState m_saved;
};

/// Flags of the title insertion: set while a new title is inserted (the
/// editor's Cancel then discards it) and to make the editor apply the last
/// title settings.
bool& TitleInsertingFlag();
bool& NewTitleFlag();

} // namespace vistrel
