#pragma once
// Project windows. Every open project is a document (CRud4Doc) shown by a
// view inside one child frame (CRudMDIChildWnd) of the main window's client
// area (CMDIClientWnd). The document template CRudMultiDocTemplate makes the
// frame of each new document; the main window places and sizes the frames,
// which have no caption and no border.
//
// Thread: the user-interface thread.

#include "editing/Rud4Doc.h"
#include "platform/ui/MessageWindow.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace vistrel {

class CRudMDIChildWnd;

/// The area behind the project windows: a plain fill with the arranger
/// frame's left, right and bottom edges drawn from the skin, below the
/// docked monitor.
class CMDIClientWnd final : public ui::MessageWindow<QWidget> {
public:
    explicit CMDIClientWnd(QWidget* parent);

    /// The child frames, oldest first; the active one is the last activated.
    const std::vector<CRudMDIChildWnd*>& Children() const { return m_children; }
    CRudMDIChildWnd* ActiveChild() const { return m_active; }
    void AddChild(CRudMDIChildWnd* child);
    void RemoveChild(CRudMDIChildWnd* child);
    /// Brings `child` to the top and makes it the active one (WM_MDIACTIVATE).
    void Activate(CRudMDIChildWnd* child);

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    std::vector<CRudMDIChildWnd*> m_children;
    CRudMDIChildWnd* m_active = nullptr;
};

/// A project's window: no caption, no border, at least 360 x 270.
class CRudMDIChildWnd final : public ui::MessageWindow<QWidget> {
public:
    CRudMDIChildWnd(CMDIClientWnd* client, CRud4Doc& document, int resourceId);
    ~CRudMDIChildWnd() override;

    CRud4Doc& Document() const { return m_document; }
    /// 148 for a slideshow's frame, 3 for the others.
    int ResourceId() const { return m_resourceId; }
    /// The document type name of the frame's resource.
    const char* DocumentTypeName() const;
    /// A frame created minimized (the new-project description asked for no
    /// window) stays hidden until it is activated.
    bool IsMinimizedFrame() const { return m_minimized; }
    void SetMinimizedFrame(bool minimized) { m_minimized = minimized; }
    QWidget* View() const { return m_view; }
    void SetView(QWidget* view);
    /// The smallest size the user could drag the window to.
    static constexpr QSize kMinTrackSize { 360, 270 };

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CMDIClientWnd* m_client;
    CRud4Doc& m_document;
    int m_resourceId;
    QWidget* m_view = nullptr;
    bool m_minimized = false;
};

/// Makes a project's view inside its frame: the arranger view, registered
/// when the arranger is installed in the main window. Without one a frame
/// gets no view.
using ViewFactory = std::function<QWidget*(CRudMDIChildWnd& frame, CRud4Doc& document)>;
void SetArrangerViewFactory(ViewFactory factory);

/// Binds documents, frames and views, and gives each new document its frame.
class CRudMultiDocTemplate final : public DocumentFrameFactory {
public:
    explicit CRudMultiDocTemplate(CMDIClientWnd* client);
    ~CRudMultiDocTemplate() override;
    void SetClient(CMDIClientWnd* client) { m_client = client; }

    /// The new frame of `document`: minimized when the new-project
    /// description asks for no window, with resource 148 for a slideshow
    /// description and 3 otherwise. Null without a client area.
    CRudMDIChildWnd* CreateNewFrame(CRud4Doc& document);

    void* CreateFrameFor(CRud4Doc& document) override { return CreateNewFrame(document); }
    void InitialUpdateFrame(CRud4Doc& document) override;
    void DestroyFrame(CRud4Doc& document) override;

private:
    CMDIClientWnd* m_client;
};

}  // namespace vistrel
