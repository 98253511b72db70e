#pragma once
// The records that feed the playlist and web pages written beside a Windows
// Media file: what the ".wvx" playlist shows of the show and its banner, and
// the options of the player on the web pages (the "Slideshow Configuration"
// dialog's record). An empty string is an absent one: its element is not
// written.

#include "controls/dialogs/SmallDialogs.h"

#include <string>

namespace vistrel {

struct PlaylistSettings {
    std::string bannerAbstract;
    std::string bannerLink; ///< the address the banner leads to
    std::string bannerGraphic; ///< the banner graphic's address
    std::string showAbstract;
    std::string showAuthor;
    std::string showCopyright;
    std::string logoGraphic; ///< the logo graphic's address
    std::string mediaLocation; ///< the folder address the media file is published under
    std::string moreInfo; ///< the more-info address
    std::string showTitle;
};

/// The player defaults: no title nor page file name; every switch on except
/// change of display size, context menu, click to play and transparent at
/// start.
void InitWebPlayerSettings(WebPlayerSettings& settings);
/// Forgets the title and the page file name.
void FreeWebPlayerSettings(WebPlayerSettings& settings);

} // namespace vistrel
