#pragma once
// The two questions before full-screen playback: which display device
// ("Choose a display device") and which display mode ("Choose a display
// mode"). Each lists its choices in list box 1827 and keeps the chosen
// index; the mode dialog refuses a mode whose monitor frame would not fit
// on the desktop (message 2055) and stays open then.
//
// Thread: the user-interface thread.

#include "controls/dialogs/DisplayEnumeration.h"

#include <QDialog>

#include <cstdint>

class QListWidget;

namespace vistrel {

constexpr int kDeviceDialogTemplate = 1551;
constexpr int kDisplayModeDialogTemplate = 688;
/// The list box of both dialogs.
constexpr int kDisplayChoiceList = 1827;

/// The line of a mode in the list: "%i x %i x  %ibit" (two blanks before
/// the depth).
QString DisplayModeText(const DisplayModeNode& mode);

/// The monitor window a full-screen frame of `width` x `height` needs:
/// width + width x 27 / 360 by height + height x 36 / 288, rounded.
QSize MonitorSizeForFullScreenFrame(int32_t width, int32_t height);

class CDeviceDialog : public QDialog {
public:
    /// Lists the description of every node of `devices` (not owned; it
    /// must outlive the dialog); the first is selected.
    CDeviceDialog(const DisplayDeviceNode* devices, QWidget* parent);
    /// The chosen index (-1: none).
    int Chosen() const { return m_chosen; }
    QWidget* Control(int id) const;
    void accept() override;

private:
    void DoDataExchange(bool save);
    QListWidget* m_list;
    int m_chosen = 0;
};

class CDisplayModeDialog : public QDialog {
public:
    /// Lists every node of `modes` (not owned; it must outlive the dialog)
    /// and selects the one of `width` x `height` x `depth`, else the first.
    CDisplayModeDialog(const DisplayModeNode* modes, int32_t width, int32_t height, int32_t depth, QWidget* parent);
    int Chosen() const { return m_chosen; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Depth() const { return m_depth; }
    QWidget* Control(int id) const;
    /// Takes the selected mode when its monitor frame fits on the desktop;
    /// otherwise shows message 2055 and stays open.
    void accept() override;

private:
    void DoDataExchange(bool save);
    const DisplayModeNode* m_modes;
    QListWidget* m_list;
    int m_chosen = 0;
    int32_t m_width;
    int32_t m_height;
    int32_t m_depth;
};

} // namespace vistrel
