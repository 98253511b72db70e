#pragma once
// "WVX Configuration" (template 846): the playlist settings of the
// Windows Media export: what the player shows of the show (title,
// abstract, author, copyright, more-info address, logo) and of its banner,
// and the address the media file is published under. Opened by "WVX
// config..." of the export settings dialog on its settings object.
//
// Runs through RunDialog. Thread: the user-interface thread.

#include <QDialog>

namespace vistrel {

class CBaseWMVExport;

constexpr int kWvxConfigTemplate = 846;

enum WvxConfigControl : int {
    kWvxMediaLocation = 831,
    kWvxShowTitle = 832,
    kWvxShowAbstract = 833,
    kWvxShowAuthor = 834,
    kWvxShowCopyright = 835,
    kWvxMoreInfo = 836,
    kWvxLogo = 837,
    kWvxBannerGraphic = 120,
    kWvxBannerLink = 838,
    kWvxBannerAbstract = 839,
    kWvxMediaLocationLabel = 840,
};

class CWVXConfig final : public QDialog {
public:
    CWVXConfig(CBaseWMVExport& settings, QWidget* parent = nullptr);
    QWidget* Control(int id) const;
    /// Stores the ten fields into the settings object (empty: absent).
    void accept() override;

private:
    CBaseWMVExport& m_settings;
};

/// Runs the dialog on `settings`: 1 after OK, else 0.
int EditPlaylistSettings(CBaseWMVExport& settings);

} // namespace vistrel
