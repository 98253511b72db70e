#pragma once
// "Windows Media Export Settings" (template 825): the user picks one of the
// built-in Windows Media profiles and enters the clip's title, author,
// description and copyright. The playlist and web page switches and their
// configuration buttons are kept hidden, so the stored switches pass
// through a visit unchanged. The dialog's settings object loads the ini
// section when the dialog is built and saves it on OK.
//
// Runs through RunDialog. Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "media/writers/wm/WindowsMediaExportSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vistrel {

struct ProjektInfo;

constexpr int kWindowsMediaExportTemplate = 825;

enum WMVExDlgControl : int {
    kWmProfileList = 112,
    kWmTitle = 806,
    kWmAuthor = 469,
    kWmDescription = 807,
    kWmCopyright = 254,
    kWmGeneratePlaylist = 830,
    kWmLocalPlaylist = 829,
    kWmIntegrateMarkers = 822,
    kWmHtmlSlideshow = 839,
    kWmPlaylistConfig = 828,
    kWmHtmlConfig = 862,
    kWmConfigure = 804,
};

class CWMVExDlg final : public CMyBeautyDialog, public CBaseWMVExport {
public:
    /// `flags` bit 0 allows the HTML slideshow option, bit 1 presets
    /// integrate markers; `title` is the clip title shown.
    CWMVExDlg(uint32_t flags, const std::string& title, QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    void accept() override;

private:
    void ReadSwitches();
    void StoreOptions();
    void UpdateButtons();
    void OnPlaylistConfig();
    void OnHtmlConfig();

    uint32_t m_flags;
};

/// Shows the dialog (flags 0, empty title). On OK copies the playlist
/// settings, clip attributes, options and player settings into `exporter`
/// and gives the selected profile; none on Cancel or without a selection.
std::optional<WMProfile> RunWindowsMediaExportDialog(CBaseWMVExport& exporter, ProjektInfo* project);

} // namespace vistrel
