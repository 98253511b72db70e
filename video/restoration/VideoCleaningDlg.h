#pragma once
// The picture restoration dialog ("Picture restoration", template 981): the
// four restoration pages on tabs at the left, the object's restored frame
// at the position fader's place at the right, Bypass, "Aplly to all", OK and
// Cancel at the bottom. Every control edits the object's own effect
// parameters and switches at once; the frame shown is rendered by the frame
// renderer from the object with its current values. Cancel's restoring of
// the values belongs to OpenPictureRestoration (PictureRestoration.h).
//
// The preview is the restoration preview player (Video.h) in its
// before-and-after mode: the object's frame unrestored on the left half and
// restored on the right, at the position fader's place whenever a value or
// the position changes, and playing from the object's start to its end
// with the transport's play button (looping). The player's thread renders;
// the dialog's edits of the object's values take the render lock, which
// the player holds while it renders a frame.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "imaging/ColorLut.h"
#include "imaging/PackedDIB.h"
#include "platform/win/WinTypes.h"
#include "video/GraphicBuffers.h"

#include <QImage>

#include <memory>

#include <array>
#include <cstdint>

class QCheckBox;
class QLabel;
class QSlider;
class QPushButton;
class QTabWidget;

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;
class CRestorationPage;
class CVCBrightnessContrast;
class CVCColors;
class CVCSharpness;
class CVCInterlace;
struct RestorationControls;
class CVideo;
class CVideoPicture;

constexpr int kVideoCleaningTemplate = 981;
/// Control ids of the dialog frame.
constexpr int kRestorationTabs = 1102;
constexpr int kRestorationPreview = 977;
constexpr int kRestorationPosition = 513;
constexpr int kRestorationTime = 1112;
constexpr int kRestorationBypass = 1194;
constexpr int kRestorationApplyToAll = 113;
/// The transport buttons.
constexpr int kRestorationRewind = 1117;
constexpr int kRestorationStop = 1118;
constexpr int kRestorationPlay = 1119;
constexpr int kRestorationForward = 1120;

/// Where a restoration value comes from.
enum class RestorationOrigin : int { Automatic = 0, NumberBox = 1, Preset = 2, Fader = 3 };

class CVideoCleaningDlg final : public CMyBeautyDialog {
public:
    CVideoCleaningDlg(PlayListEntry* object, ProjektInfo* project, QWidget* parent = nullptr);
    ~CVideoCleaningDlg() override;

    /// Applies control value `s` of `effect` (19 for the sharpness control)
    /// to the object and updates the page's controls but those of `origin`.
    void SetRestorationValue(CRestorationPage* page, int effect, int32_t s, RestorationOrigin origin);
    /// Sets or clears the object's static switch `effect`; refreshes.
    void SetEffectSwitch(bool on, int effect);
    /// When the preview does not play: has the player show the frame at the
    /// position fader's place.
    void RefreshPreview();
    /// The object's source picture at the position fader's place: the
    /// decoded picture of a picture source, the frame of a video source;
    /// null for other sources or when there is none.
    const PackedDIB* CurrentSourcePicture();

    CRestorationPage* Page(int index) const;
    QTabWidget* Tabs() const { return m_tabs; }
    /// The last picture the player presented (top-down, at the source's
    /// size: unrestored left half, restored right half); empty before the
    /// first.
    const QImage& PreviewImage() const;
    /// The preview player (null once the dialog has closed).
    CVideo* Player() const { return m_player.get(); }
    CVideoPicture* PreviewWindow() const { return m_preview; }
    win::RECT PreviewRect() const { return m_previewRect; }
    int CurrentSharpness() const { return m_currentSharpness; }

    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    /// Sunken frames around the pages and the preview.
    void paintEvent(QPaintEvent* event) override;

private:
    void ConnectPage(CRestorationPage* page);
    void SetPagesFromObject();
    void NumberEdited(CRestorationPage* page, RestorationControls& row);
    void OnClicked(CRestorationPage* page, RestorationControls& row, bool checked);
    void PresetChosen(CRestorationPage* page, int box, int index);
    void ShowMatchingPreset(CRestorationPage* page, int box);
    void AutoBrightness();
    void AutoColours();
    void TintMoved(int first, int second);
    void InterlaceClicked();
    void OnBypass(bool checked);
    void ApplyToAll();
    void RememberSwitches();
    void OnPlay();
    void OnStop();
    void OnStep(bool forward);

    PlayListEntry* m_object;
    ProjektInfo* m_project;
    CVCBrightnessContrast* m_brightness = nullptr;
    CVCColors* m_colours = nullptr;
    CVCSharpness* m_sharpness = nullptr;
    CVCInterlace* m_interlace = nullptr;
    int m_currentSharpness = 19;
    std::array<bool, 9> m_rememberedSwitches {};
    win::RECT m_previewRect { -1, -1, -1, -1 };
    QTabWidget* m_tabs = nullptr;
    CVideoPicture* m_preview = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QCheckBox* m_bypass = nullptr;
    std::unique_ptr<CVideo> m_player;
    CColorLut m_analysis; ///< the automatic adjustments' own tables, apart from the renderer's
    bool m_settingUp = false;
};

} // namespace vistrel
