#pragma once
// The files written beside a Windows Media file: the ".wvx" playlists (the
// web playlist named after the file, and a local test playlist
// "test_local.wvx" that plays the file where it lies) and the three web
// pages that embed the Windows Media Player control in a frameset (the
// frameset page, "slide.htm" and "mp.htm").
//
// Addresses from the settings are written only when they are http or
// https addresses; any other is left out like an absent one.
//
// Thread: the user-interface thread.

#include "controls/dialogs/SmallDialogs.h"
#include "media/writers/wm/pages/PlaylistSettings.h"
#include "platform/win/WinTypes.h"

#include <string>

namespace vistrel {

struct WindowsMediaExportOptions;

/// What the files are made from.
struct WindowsMediaPageInput {
    std::string outputFile; ///< the media file's path as written (the files go beside it)
    std::string placedFile; ///< where the media file lies once in place; empty: at outputFile
    const PlaylistSettings* playlist = nullptr;
    const WebPlayerSettings* player = nullptr;
    const WindowsMediaExportOptions* options = nullptr;
};

/// The host of the player control's download address.
constexpr const char* kPlayerControlHost = "http://activex.microsoft.com";

/// True for an http or https address.
bool IsWebAddress(const std::string& address);

/// The output file's folder with "test_local.wvx" (`local`) or the output
/// file's own name with ".wvx".
std::string MakePlaylistName(bool local, const std::string& outputFile);
/// The frameset page: the page file name's name with ".htm", in the output
/// file's folder; without a page file name the output file's name with
/// ".htm".
std::string MakePageName(const std::string& pageFileName, const std::string& outputFile);
/// "slide.htm" and "mp.htm" beside the frameset page.
std::string MakeSlidePageName(const std::string& pageFileName, const std::string& outputFile);
std::string MakePlayerPageName(const std::string& pageFileName, const std::string& outputFile);

/// Writes the web playlist (`local` false; nothing and 0 while the web
/// playlist option is off) or the local test playlist. E_FAIL when the file
/// cannot be written.
win::HRESULT WritePlaylist(const WindowsMediaPageInput& input, bool local);
/// With the HTML slideshow option on: the frameset page, the slide page and
/// the player page, in this order. Always 0.
win::HRESULT WriteWebPages(const WindowsMediaPageInput& input);

} // namespace vistrel
