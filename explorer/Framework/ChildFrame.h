#pragma once
// The explorer framework's own document/view triple: the document
// (CAppDoc), a plain view (CAppView) and the child frame (CChildFrame)
// that hosts two explorer panes in a pane host, remembers its placement in
// the ini section "ChildFrame N" ("Rect" as "%04d %04d %04d %04d", "icon",
// "max") and routes directory shortcuts, file commands and the pane host's
// commands (PaneHostCommands.h) to its panes. CExplorerDocTemplate opens
// the triple; the commands are reached through the frame's context menu.
//
// Thread: the user-interface thread.

#include "explorer/Framework/PaneHostCommands.h"
#include "platform/win/WinTypes.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace vistrel {

class CResourceDisplay;

/// The tooltip of a command of the frame's bars: the tip part of the
/// command's text (after its line feed) or, for 22811 to 22813, the user
/// import folder 1 to 3; at most 79 characters; empty for other ids.
std::string ChildFrameTooltip(int id);

/// "Rect" as stored: four numbers at characters 0, 5, 10 and 15.
win::RECT ParseFrameRect(const std::string& text);
std::string FormatFrameRect(const win::RECT& rect);

class CAppDoc {
public:
    CAppDoc();
    ~CAppDoc();
    /// Makes sure the network enumerator exists; true.
    bool OnNewDocument();
    /// 34028, 34057 nothing; 34056 tells how computers are linked; 34075
    /// tells that no data transfers took place. False for other ids.
    bool OnCommand(int id, const std::function<void(const std::string&)>& status);
    bool IsModified() const { return m_modified; }
    static int LiveCount();

private:
    bool m_modified = false;
};

/// The plain view of the document: it draws nothing.
class CAppView final : public QWidget {
public:
    explicit CAppView(QWidget* parent = nullptr) : QWidget(parent) {}
};

class CChildFrame final : public QWidget {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr);
    ~CChildFrame() override;

    /// Builds the pane host and its two panes from the frame's section.
    bool OnCreateClient();
    /// On the first activation places the frame as stored, then shows it.
    void ActivateFrame();
    /// Carries out a command of the frame; false when it has none.
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;

    const std::string& SectionName() const { return m_section; }
    CResourceDisplay* PaneHost() const { return m_paneHost; }
    PaneHostCommands& Commands() { return *m_commands; }
    CAppDoc& Document() { return m_document; }
    /// The last status text of the frame's commands.
    const std::string& StatusText() const { return m_statusText; }
    /// The placement stored when the frame went ("Rect", "icon", "max").
    void SavePlacement();

    static int LiveCount();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void GoToFolder(const std::string& folder);

    std::string m_section;
    CResourceDisplay* m_paneHost = nullptr;
    std::unique_ptr<PaneHostCommands> m_commands;
    CAppDoc m_document;
    CAppView* m_view = nullptr;
    bool m_firstActivation = true;
    bool m_placementSaved = false;
    std::string m_statusText;
};

/// Opens explorer documents, each in a child frame of its own.
class CExplorerDocTemplate {
public:
    /// A new document in a new frame (not owned: it deletes itself when
    /// closed); null when the frame's client could not be made.
    CChildFrame* OpenNewDocument(QWidget* parent = nullptr);
};

} // namespace vistrel
