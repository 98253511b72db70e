#pragma once
// Small dialogs of other subsystems' commands: the "Delete slideshow"
// question, the in-place text editor of the file manager, and the web page
// player settings of the Windows Media exporter. They only collect answers;
// the callers act on them.
//
// Thread: the user-interface thread.

#include <QDialog>
#include <QRect>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace vistrel {

/// "Delete slideshow": list 112 of the files the slideshow uses, and, when
/// other slideshows share files, list 114 of those under text 103. Buttons
/// 115 (all files, result 3), 320 (unused files, 2), 821 (slideshow only,
/// 1), Cancel (0). The default button is 320 with sharing slideshows, else
/// 115 (320 is then hidden); the dialog is 361 x 462 or 361 x 302 pixels.
class CDelPhysFilesDlg : public QDialog {
public:
    CDelPhysFilesDlg(const std::string& slideshowName, const std::vector<std::string>& usedFiles,
        const std::vector<std::string>* sharingSlideshows, QWidget* parent);
    int Choice() const { return m_choice; }
    QWidget* Control(int id) const;

private:
    void Choose(int code);
    int m_choice = 0;
};

/// The result of the delete question: 0 cancel, 1 the slideshow file only,
/// 2 with its files no other slideshow uses, 3 with all its files. 0 when
/// there is no list of used files or no name.
int AskDeleteSlideshow(const std::string& slideshowName, const std::vector<std::string>* usedFiles,
    const std::vector<std::string>* sharingSlideshows, QWidget* parent);

/// The in-place editor: a frameless dialog exactly over `screenRect` whose
/// edit (506) fills it. Enter confirms, Escape cancels.
class CEditDialog : public QDialog {
public:
    CEditDialog(const std::string& text, const QRect& screenRect, QWidget* parent);
    std::string Text() const;
    QLineEdit* Edit() const { return m_edit; }

private:
    QLineEdit* m_edit;
};

/// 1 when the user confirmed (`text` then holds the edit's text), else 0.
int EditInPlace(std::string& text, const QRect& screenRect);

/// The web page player settings of the Windows Media exporter.
struct WebPlayerSettings {
    std::string title = "Slideshow";
    std::string framePage = "index.htm";
    bool playStopControls = false;
    bool positionControls = false;
    bool audioControls = false;
    bool tracker = false;
    bool mediaProperties = false;
    bool statusBar = false;
    bool gotoBar = false;
    bool captionArea = false;
    bool changeDisplaySize = false;
    bool contextMenu = false;
    bool clickToPlay = false;
    bool autoStart = false;
    bool autoRewind = false;
    bool animationAtStart = false;
    bool transparentAtStart = false;
};

/// What the dialog needs of the exporter: its current settings (0 when it
/// gave them) and taking new ones.
class WebPlayerSettingsHolder {
public:
    virtual ~WebPlayerSettingsHolder() = default;
    virtual int GetWebPlayerSettings(WebPlayerSettings& settings) = 0;
    virtual void SetWebPlayerSettings(const WebPlayerSettings& settings) = 0;
};

/// "Slideshow Configuration": edits 104 (title) and 101 (frame page), check
/// boxes 846 to 860 for the fifteen switches in their order. "Show caption
/// area" (853) and "Show goto bar for markers" (852) start from bits 0x4
/// and 0x8 of the caller's flags.
class CMPlayerConfig : public QDialog {
public:
    CMPlayerConfig(uint32_t flags, WebPlayerSettingsHolder& exporter, QWidget* parent);
    QWidget* Control(int id) const;
    void accept() override;

private:
    WebPlayerSettingsHolder& m_exporter;
};

/// 0 without an exporter; otherwise runs the dialog: 1 when it was
/// confirmed (the exporter then holds the new settings), else 0.
int EditPlayerConfig(uint32_t flags, WebPlayerSettingsHolder* exporter);

} // namespace vistrel
