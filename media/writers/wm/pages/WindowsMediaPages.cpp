/*
 * Writes the playlist and the three web pages that accompany an exported media file. All names
 * derive from the output file's path, so everything lands in its folder, and the pages refer to
 * each other by bare file name. The playlist points to the media file; the frameset page loads the
 * player page and the slide page, and the player page opens the playlist or the media file itself.
 * Each file gets its own TagTreeWriter, which closes the remaining elements when it finishes.
 * Texts left empty and addresses that are not web addresses are skipped.
 */
#include "media/writers/wm/pages/WindowsMediaPages.h"

#include "media/writers/wm/WindowsMediaExportSettings.h"
#include "media/writers/wm/pages/TagTreeWriter.h"

#include <QUrl>

#include <filesystem>

namespace vistrel {

namespace {

    std::string Folder(const std::string& path)
    {
        return std::filesystem::path(path).parent_path().string();
    }

    std::string Join(const std::string& folder, const std::string& name)
    {
        return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
    }

    std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

    // An address from the settings, or nothing when it is not a web address.
    std::string WebOnly(const std::string& address) { return IsWebAddress(address) ? address : std::string(); }

    // An empty text writes nothing at all, not even the comment that would introduce it.
    void TextElement(TagTreeWriter& w, const char* comment, const char* name, const std::string& text)
    {
        if (text.empty())
            return;
        if (comment)
            w.WriteComment(comment, true);
        w.OpenElement(name);
        w.WriteTextLine(text);
        w.CloseElement();
    }

    const char* Bit(bool on) { return on ? "1" : "0"; }

} // namespace

// The host test refuses an address typed without its scheme, which would otherwise parse as a
// valid relative path. Other schemes, such as ftp, are refused as well.
bool IsWebAddress(const std::string& address)
{
    QUrl const url(QString::fromStdString(address), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// For "clip.wmv" the web playlist is "clip.wvx". The local one has a fixed name, so a later export
// into the same folder replaces it.
std::string MakePlaylistName(bool local, const std::string& outputFile)
{
    if (outputFile.empty())
        return {};
    if (local)
        return Join(Folder(outputFile), "test_local.wvx");
    return std::filesystem::path(outputFile).replace_extension(".wvx").string();
}

// Only the last part of the page name counts: a folder given with it is dropped, and "index.html"
// becomes "index.htm". Without a page name, "clip.wmv" gives "clip.htm". A name that ends in a
// slash has no last part and gives an empty result.
std::string MakePageName(const std::string& pageFileName, const std::string& outputFile)
{
    if (outputFile.empty())
        return {};
    std::filesystem::path name = pageFileName.empty() ? std::filesystem::path(outputFile).filename()
                                                      : std::filesystem::path(pageFileName).filename();
    if (name.empty())
        return {};
    name.replace_extension(".htm");
    return Join(Folder(outputFile), name.string());
}

// The file name is fixed because the frameset page refers to "slide.htm" literally; change both
// together. The same holds for "mp.htm" below.
std::string MakeSlidePageName(const std::string& pageFileName, const std::string& outputFile)
{
    std::string const page = MakePageName(pageFileName, outputFile);
    return page.empty() ? page : Join(Folder(page), "slide.htm");
}

std::string MakePlayerPageName(const std::string& pageFileName, const std::string& outputFile)
{
    std::string const page = MakePageName(pageFileName, outputFile);
    return page.empty() ? page : Join(Folder(page), "mp.htm");
}

win::HRESULT WritePlaylist(const WindowsMediaPageInput& input, bool local)
{
    if (!input.playlist || !input.options)
        return win::E_POINTER;
    // A web playlist that is switched off counts as success. The local playlist does not depend on
    // this option.
    if (!local && !input.options->webPlaylist)
        return win::S_OK;
    std::string const name = MakePlaylistName(local, input.outputFile);
    if (name.empty())
        return win::E_FAIL;
    const PlaylistSettings& p = *input.playlist;
    TagTreeWriter w;
    if (w.OpenTagFile(name.c_str()) != win::S_OK)
        return win::E_FAIL;
    // A named variable, since OpenElement takes the address of its attributes. The results of the
    // element calls below are not needed: the names are literals and the nesting is at most three
    // deep, far below kMaxDepth.
    TagAttribute const version { "version", "3.0" };
    w.OpenElement("ASX", &version, 1);
    TextElement(w, "Author of the show", "AUTHOR", p.showAuthor);
    TextElement(w, "Title of the show", "TITLE", p.showTitle);
    TextElement(w, "Copyright info for the show", "COPYRIGHT", p.showCopyright);
    TextElement(w, "Abstract that is shown when mouse over title", "ABSTRACT", p.showAbstract);
    if (std::string const logo = WebOnly(p.logoGraphic); !logo.empty()) {
        TagAttribute const a[] = { { "HREF", logo }, { "STYLE", "MARK" } };
        w.EmptyElement("LOGO", a, 2);
    }
    if (std::string const more = WebOnly(p.moreInfo); !more.empty()) {
        TagAttribute const a[] = { { "HREF", more }, { "TARGET", "_blank" } };
        w.EmptyElement("MOREINFO", a, 2);
    }
    // The banner's link and abstract are nested in its element, so without a usable graphic
    // address they are left out too.
    if (std::string const banner = WebOnly(p.bannerGraphic); !banner.empty()) {
        TagAttribute const a { "HREF", banner };
        w.OpenElement("BANNER", &a, 1);
        if (std::string const link = WebOnly(p.bannerLink); !link.empty()) {
            TagAttribute const l { "HREF", link };
            w.EmptyElement("MOREINFO", &l, 1);
        }
        TextElement(w, nullptr, "ABSTRACT", p.bannerAbstract);
        w.CloseElement();
    }
    w.OpenElement("ENTRY");
    std::string reference;
    if (local) {
        // The local playlist names the file with its path as given, preferring the placed file
        // when there is one.
        reference = input.placedFile.empty() ? input.outputFile : input.placedFile;
    } else {
        // The web playlist joins the published folder and the bare file name, adding a slash only
        // where it is lacking: a location ending in "media" gives "media/clip.wmv". Without a
        // usable location the reference is just "clip.wmv".
        std::string const location = WebOnly(p.mediaLocation);
        reference = location;
        if (!reference.empty() && reference.back() != '/')
            reference += '/';
        reference += FileNameOf(input.outputFile);
    }
    TagAttribute const ref { "HREF", reference };
    w.EmptyElement("REF", &ref, 1);
    w.CloseElement();
    // The outermost element is still open and is closed here. This result is the one that tells
    // whether the file reached the disk.
    return w.FinishTagFile();
}

// Returns S_OK on every path, also for null records, unlike WritePlaylist. A page that cannot be
// opened is skipped and the next one is still tried.
win::HRESULT WriteWebPages(const WindowsMediaPageInput& input)
{
    if (!input.player || !input.options || !input.options->htmlSlideshow)
        return win::S_OK;
    const WebPlayerSettings& player = *input.player;

    // The frameset page.
    std::string const pageName = MakePageName(player.framePage, input.outputFile);
    if (pageName.empty())
        return win::S_OK;
    {
        TagTreeWriter w;
        if (w.OpenTagFile(pageName.c_str()) == win::S_OK) {
            w.OpenElement("HTML");
            w.OpenElement("HEAD");
            w.OpenElement("TITLE");
            // The title element is written even when it has no text, which is why TextElement is
            // not used here.
            if (!player.title.empty())
                w.WriteTextLine(player.title);
            w.CloseElement();
            w.CloseElement();
            // The first frame gets 340 pixels and the second the rest of the window, so the player
            // has to come before the slides.
            TagAttribute const cols { "COLS", "340,*" };
            w.OpenElement("FRAMESET", &cols, 1);
            TagAttribute const player1[] = { { "NAME", "MPLAYER" }, { "SRC", "mp.htm" } };
            w.OpenElement("FRAME", player1, 2);
            w.CloseElement();
            // The frame's name must equal the "DefaultFrame" value on the player page, which
            // directs the player's links into this frame.
            TagAttribute const slide[] = { { "NAME", "SLIDE" }, { "SRC", "slide.htm" } };
            w.OpenElement("FRAME", slide, 2);
            w.CloseElement();
            w.CloseElement();
            w.FinishTagFile();
        }
    }

    // The slide page: the frame the player shows its slides in.
    {
        TagTreeWriter w;
        std::string const name = MakeSlidePageName(player.framePage, input.outputFile);
        if (w.OpenTagFile(name.c_str()) == win::S_OK) {
            w.OpenElement("HTML");
            w.OpenElement("BODY");
            w.FinishTagFile();
        }
    }

    // The player page.
    {
        TagTreeWriter w;
        std::string const name = MakePlayerPageName(player.framePage, input.outputFile);
        if (w.OpenTagFile(name.c_str()) == win::S_OK) {
            w.OpenElement("HTML");
            w.OpenElement("BODY");
            TagAttribute const object[] = {
                { "ID", "MediaPlayer1" },
                { "CLASSID", "CLSID:22D6f312-B0F6-11D0-94AB-0080C74C7E95" },
                { "CODEBASE",
                    std::string(kPlayerControlHost) + "/activex/controls/mplayer/en/nsmp2inf.cab#Version=6,4,5,715" },
                { "STANDBY", "Loading Microsoft Windows Media Player components..." },
                { "TYPE", "application/x-oleobject" },
            };
            // The count must match the number of attributes in the array above.
            w.OpenElement("OBJECT", object, 5);
            std::filesystem::path fileName = std::filesystem::path(input.outputFile).filename();
            // Gives the same name as MakePlaylistName does for the web playlist, so "clip.wmv"
            // becomes "clip.wvx". With that option off no such playlist is written, and the player
            // opens the media file directly. The folder is left out because the page lies beside
            // both.
            if (input.options->webPlaylist)
                fileName.replace_extension(".wvx");
            // The value is a string of its own because the file name comes from a temporary, which
            // a plain pointer would outlive.
            struct Param {
                const char* name;
                std::string value;
            };
            Param const params[] = {
                { "AllowChangeDisplaySize", Bit(player.changeDisplaySize) },
                { "AnimationAtStart", Bit(player.animationAtStart) },
                { "AutoRewind", Bit(player.autoRewind) },
                { "AutoSize", "1" },
                { "AutoStart", Bit(player.autoStart) },
                { "ClickToPlay", Bit(player.clickToPlay) },
                { "DefaultFrame", "SLIDE" },
                { "EnableContextMenu", Bit(player.contextMenu) },
                { "FileName", fileName.string() },
                { "ShowAudioControls", Bit(player.audioControls) },
                { "ShowCaptioning", Bit(player.captionArea) },
                { "ShowControls", Bit(player.playStopControls) },
                { "ShowDisplay", Bit(player.mediaProperties) },
                { "ShowGotoBar", Bit(player.gotoBar) },
                { "ShowPositionControls", Bit(player.positionControls) },
                { "ShowStatusBar", Bit(player.statusBar) },
                { "ShowTracker", Bit(player.tracker) },
                { "TransparentAtStart", Bit(player.transparentAtStart) },
            };
            // The parameters are written while OBJECT is still open, which makes them its
            // children. Their values are escaped on the way, so a file name with an ampersand is
            // fine.
            for (const Param& p : params) {
                TagAttribute const a[] = { { "Name", p.name }, { "VALUE", p.value } };
                w.EmptyElement("PARAM", a, 2);
            }
            w.FinishTagFile();
        }
    }
    return win::S_OK;
}

} // namespace vistrel
