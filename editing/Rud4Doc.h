#pragma once
// The document of one open project window: it holds exactly one project,
// creates it from the description handed over in GlobalNewProjekt, asks
// before a changed project is closed, and deletes the project when it is
// destroyed. Also the project-level helpers that close, activate and save
// projects.
//
// Until the shell gives documents their windows, a document lives without
// one: OpenWindowlessDocument creates it and keeps it, and closing it
// destroys it.
//
// Thread: the user-interface thread.

#include "engine/projectfile/SourceResolution.h"
#include "platform/ui/CommandTarget.h"

#include <string>

namespace vistrel {

struct ProjektInfo;

/// The project whose view last had the focus; cleared when a document is
/// destroyed. Set by the shell.
extern ProjektInfo* CurrentProjekt;
// KeepSourcesOpen (engine/projectfile/SourceResolution.h): while set,
// CloseUnusedProjekts closes nothing (a slideshow being loaded resolves its
// sources, or the audio capture dialog runs).
/// The clipping mode of the picture clipping commands; 0 whenever a
/// document is constructed.
extern int PictureClippingMode;

class CRud4Doc : public ui::CommandTarget {
public:
    CRud4Doc();
    /// Saves a hard-disk wave project first, then deletes the project; after
    /// a slideshow, closes the wave projects only it used.
    ~CRud4Doc();
    CRud4Doc(const CRud4Doc&) = delete;
    CRud4Doc& operator=(const CRud4Doc&) = delete;

    /// Creates the project from GlobalNewProjekt and stores it in
    /// GlobalCreatedProjekt. False when the document already holds a
    /// project, when GlobalNewProjekt is null (message "No GlobalNewProjekt
    /// in OnNewDocument") or when the project could not be created.
    bool OnNewDocument();
    /// Opens the file through the program's own opener; always false, so
    /// that the framework discards this document.
    bool OnOpenDocument(const char* path);
    /// Does nothing; true.
    bool OnSaveDocument(const char* path);
    /// Does nothing: the document is never serialised.
    void Serialize() { }
    /// Stops a recording into the project and removes it from the disc, then
    /// closes the document (a windowless document is destroyed).
    void OnCloseDocument();
    /// The close query: refused while the project is in use, or when the
    /// user cancels the question about a changed slideshow.
    bool CanCloseFrame(void* frame);

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified) { m_modified = modified; }
    const std::string& GetTitle() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }

    ProjektInfo* Projekt() const { return m_projekt; }
    /// The document's commands on its project, through its command table
    /// (DocumentCommands.h). True when the table holds the id.
    bool OnCmdMsg(win::UINT id, int code) override;
    void* Frame() const { return m_frame; }
    /// Set by the document template before OnNewDocument.
    void SetFrame(void* frame) { m_frame = frame; }

private:
    ProjektInfo* m_projekt = nullptr;
    void* m_frame = nullptr;
    bool m_modified = false;
    std::string m_title;
};

/// Gives documents their windows. The shell's document template registers
/// itself at start-up; without one, documents live without a window.
class DocumentFrameFactory {
public:
    virtual ~DocumentFrameFactory() = default;
    /// The frame of a new document, made before the document creates its
    /// project; null for none.
    virtual void* CreateFrameFor(CRud4Doc& document) = 0;
    /// Called once the document holds its project.
    virtual void InitialUpdateFrame(CRud4Doc& document) = 0;
    /// Destroys the frame of a document that is going away, before its
    /// project is deleted.
    virtual void DestroyFrame(CRud4Doc& document) = 0;
};
/// Registers `factory` (not owned; null: documents without windows again).
void SetDocumentFrameFactory(DocumentFrameFactory* factory);

/// Creates a document for GlobalNewProjekt (with its frame, when a frame
/// factory is registered) and keeps it
/// while it holds its project; a document whose OnNewDocument fails is
/// discarded at once. Gives the document or null.
CRud4Doc* OpenWindowlessDocument();
/// The same without a window even when a frame factory is registered: the
/// document of a project the user never sees (the range clipboards).
CRud4Doc* OpenHiddenDocument();
/// The document holding `project`, or null.
CRud4Doc* FindDocumentOf(const ProjektInfo* project);

/// Slideshow (or any project shown in a document): runs its close query and
/// closes its document; wave project without a document: deletes it unless
/// it is in use. 1 when the project was closed, else 0 (also for null).
int CloseProjekt(ProjektInfo* project);
/// Activates the project's window; nothing without one. 1 when activated.
int ActivateProjektWindow(ProjektInfo* project);
/// Unless KeepSourcesOpen, closes every wave project that is not in use,
/// except the current one and those shown in a document of their own.
void CloseUnusedProjekts();
/// While set, closing a document asks nothing: the session is ending and no
/// one is there to answer, so unsaved changes stay unsaved and the file on
/// disk is left as it was.
void SetClosingUnattended(bool unattended);
/// Frees the auxiliary pictures, closes every slideshow, every wave project
/// with a document of its own and every unused one. True when no project is
/// left open.
bool CloseAllProjekts();
/// Saves a wave project in place or a slideshow with its sources; the
/// change counter becomes 0 on success. False for other kinds and failures.
bool SaveProjekt(ProjektInfo* project, int mode);
/// The caption of a project: its file name without folder and extension,
/// at most 255 characters.
std::string ProjektCaptionText(const ProjektInfo* project);
/// Shows the caption in the title box of the project's view; nothing for a
/// null project or one without a view.
void UpdateProjektCaption(ProjektInfo* project);
/// The document title of a project: a wave project "<name> <rate> Hz", a
/// slideshow its name.
std::string DocumentTitleText(const ProjektInfo* project);

} // namespace vistrel
