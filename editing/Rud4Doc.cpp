#include "editing/Rud4Doc.h"

#include "editing/StoryboardMoves.h"

#include "engine/services/ShellService.h"

#include "editing/DocumentCommands.h"
#include "editing/Ranges.h"
#include "editing/SaveProjektAs.h"
#include "engine/core/EngineState.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/projects/Projects.h"
#include "engine/services/PublishingService.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/wave/SoundImport.h"
#include "engine/services/AudioService.h"
#include "engine/services/MediaService.h"
#include "platform/Text.h"
#include "platform/ui/Requesters.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <strings.h>
#include <vector>

namespace vistrel {

ProjektInfo* CurrentProjekt = nullptr;
int PictureClippingMode = 0;

namespace {

    // Longest path the framework's open hands over, with its zero.
    constexpr size_t kOpenPathBytes = 200;
    constexpr size_t kCaptionMax = 255;
    // Buttons of the close question.
    constexpr int kSaveAnswer = 1;
    constexpr int kCancelAnswer = 2;

    DocumentFrameFactory* s_frameFactory = nullptr;
    bool s_closingUnattended = false;

    // Never destroyed by the runtime: a document still open when the
    // process is ended from inside its loop (exit() by the window system's
    // plug-in when the display goes away) would be closed after the state it
    // reaches (the disc library, the audio engine) is gone. Documents close
    // only while the program runs (CloseAllProjekts).
    std::vector<std::unique_ptr<CRud4Doc>>& WindowlessDocuments()
    {
        static auto* documents = new std::vector<std::unique_ptr<CRud4Doc>>;
        return *documents;
    }

    // Destroys a windowless document; false when `doc` is not one.
    bool DestroyWindowless(CRud4Doc* doc)
    {
        auto& documents = WindowlessDocuments();
        auto it
            = std::find_if(documents.begin(), documents.end(), [&](const auto& d) { return d.get() == doc; });
        if (it == documents.end())
            return false;
        std::unique_ptr<CRud4Doc> owned = std::move(*it);
        documents.erase(it);
        if (s_frameFactory && owned->Frame()) {
            if (owned->Projekt())
                owned->Projekt()->frameWindow = nullptr;
            s_frameFactory->DestroyFrame(*owned);
            owned->SetFrame(nullptr);
        }
        owned.reset();
        return true;
    }

    bool IsHardDiskWaveProjekt(const ProjektInfo* project)
    {
        return project->kind == kProjektWave && (project->sampleFlags & kSampleInFile) != 0;
    }

    bool IsClipboardName(const char* name)
    {
        return strcasecmp(name, "Clip") == 0 || strcasecmp(name, "VirtClip") == 0;
    }

    std::vector<ProjektInfo*> ProjektsOf(const ListHeader& list)
    {
        std::vector<ProjektInfo*> projects;
        for (ListNode* node = FirstNode(&list); node; node = NextNode(node))
            projects.push_back(reinterpret_cast<ProjektInfo*>(node));
        return projects;
    }

    bool SaveSlideshowFile(ProjektInfo* project, int mode)
    {
        return vistrel::SaveSlideshowWithSources(project, mode) == 1;
    }

} // namespace

CRud4Doc::CRud4Doc() { PictureClippingMode = 0; }

CRud4Doc::~CRud4Doc()
{
    ProjektInfo* project = m_projekt;
    if (!project)
        return;
    const bool slideshow = project->kind == kProjektSlideshow;
    if (IsHardDiskWaveProjekt(project))
        SaveProjekt(project, 0);
    if (EngineInfo* engine = Engine())
        engine->activeSourceProjekt = nullptr;
    // The mixer must not read the project once it is deleted.
    Audio().StopPlayback();
    // Another project the user has open in a window stays the current one:
    // a start-up slideshow closed behind the one loaded in its place leaves
    // that one current (the monitor's Space plays it).
    bool const current = CurrentProjekt == project || !FindDocumentOf(CurrentProjekt);
    if (current)
        CurrentProjekt = nullptr;
    m_projekt = nullptr;
    if (slideshow)
        Publishing().RemoveProjectFromDisc(project);
    DeleteProjekt(project);
    if (slideshow)
        CloseUnusedProjekts();
    if (current)
        CurrentProjekt = nullptr;
}

bool CRud4Doc::OnNewDocument()
{
    GlobalCreatedProjekt = nullptr;
    if (m_projekt)
        return false;
    if (!GlobalNewProjekt) {
        MessageBoxText("No GlobalNewProjekt in OnNewDocument");
        return false;
    }
    m_projekt = CreateProjekt(GlobalNewProjekt, 0);
    GlobalCreatedProjekt = m_projekt;
    if (!m_projekt)
        return false;
    if (m_frame)
        m_projekt->frameWindow = m_frame;
    FlagActiveTrackView(m_projekt);
    ResetRangeAndViews(m_projekt);
    std::snprintf(
        m_projekt->titleText, sizeof m_projekt->titleText, "%s", DocumentTitleText(m_projekt).c_str());
    SetTitle(m_projekt->titleText);
    return true;
}

bool CRud4Doc::OnOpenDocument(const char* path)
{
    if (!path || std::char_traits<char>::length(path) >= kOpenPathBytes)
        return false;
    // A slideshow gets a document of its own through the new-document path;
    // a wave project file is opened as a project without a window.
    // FIXME: every other kind of file is opened by its type (OpenAnyFile)
    // and the opened file goes to the recent files once the shell's file
    // opening exists. The result is false in every case.
    const std::string file = path;
    switch (GetFileTypeId(file)) {
    case kFileTypeHDProjekt:
        OpenProjektFile(file, 1, kOpenHD, win::MMIO_READWRITE);
        break;
    case kFileTypeRAMProjekt:
        OpenProjektFile(file, 1, kOpenMemory, win::MMIO_READ);
        break;
    default:
        LoadProjekt(file, 1, false);
        break;
    }
    return false;
}

bool CRud4Doc::OnSaveDocument(const char*) { return true; }

bool CRud4Doc::OnCmdMsg(win::UINT id, int)
{
    return DispatchDocumentCommand(*this, id);
}

void CRud4Doc::OnCloseDocument()
{
    Audio().CloseRecorderForProjekt(m_projekt);
    // FIXME: the project is removed from the disc once the disc authoring
    // bridge registers its service.
    DestroyWindowless(this);
}

bool CRud4Doc::CanCloseFrame(void*)
{
    ProjektInfo* project = m_projekt;
    if (!project)
        return true;
    // Playing only stops; the user closes again.
    if (Audio().IsPlaying()) {
        Audio().StopPlayback();
        return false;
    }
    if (ProjektIsInUse(project)) {
        // The frame window is minimised once documents have windows.
        return false;
    }
    const bool ask = !s_closingUnattended && !IsHardDiskWaveProjekt(project) && project->changeCounter != 0
        && !IsClipboardName(project->name);
    if (ask) {
        const std::string text = FormatTableText(1859, project->name);
        const int answer = ThreeRequester(text.c_str(), 1860, 1948, 1861);
        if (answer == kCancelAnswer)
            return false;
        if (answer == kSaveAnswer && !SaveProjektCommand(project))
            return false;
    }
    return true;
}

void SetDocumentFrameFactory(DocumentFrameFactory* factory) { s_frameFactory = factory; }

CRud4Doc* OpenWindowlessDocument()
{
    auto& documents = WindowlessDocuments();
    documents.push_back(std::make_unique<CRud4Doc>());
    CRud4Doc* doc = documents.back().get();
    if (s_frameFactory)
        doc->SetFrame(s_frameFactory->CreateFrameFor(*doc));
    if (!doc->OnNewDocument()) {
        DestroyWindowless(doc);
        return nullptr;
    }
    if (s_frameFactory && doc->Frame())
        s_frameFactory->InitialUpdateFrame(*doc);
    return doc;
}

CRud4Doc* OpenHiddenDocument()
{
    auto& documents = WindowlessDocuments();
    documents.push_back(std::make_unique<CRud4Doc>());
    CRud4Doc* doc = documents.back().get();
    if (!doc->OnNewDocument()) {
        DestroyWindowless(doc);
        return nullptr;
    }
    return doc;
}

CRud4Doc* FindDocumentOf(const ProjektInfo* project)
{
    if (!project)
        return nullptr;
    for (const auto& doc : WindowlessDocuments())
        if (doc->Projekt() == project)
            return doc.get();
    return nullptr;
}

int CloseProjekt(ProjektInfo* project)
{
    if (!project)
        return 0;
    if (CRud4Doc* doc = FindDocumentOf(project)) {
        if (!doc->CanCloseFrame(doc->Frame()))
            return 0;
        doc->OnCloseDocument();
        return 1;
    }
    if (project->kind != kProjektWave || ProjektIsInUse(project))
        return 0;
    DeleteProjekt(project);
    return 1;
}

int ActivateProjektWindow(ProjektInfo* project)
{
    // Only a window can be activated; documents have none yet.
    if (!project || !project->frameWindow)
        return 0;
    return 0;
}

void CloseUnusedProjekts()
{
    const EngineInfo* engine = Engine();
    if (KeepSourcesOpen || !engine)
        return;
    // A wave project with a document of its own is the user's to close; the
    // rest are sources that only slideshows opened.
    for (ProjektInfo* project : ProjektsOf(engine->waveProjekts))
        if (project != CurrentProjekt && !FindDocumentOf(project))
            CloseProjekt(project);
}

void SetClosingUnattended(bool unattended) { s_closingUnattended = unattended; }

bool CloseAllProjekts()
{
    const EngineInfo* engine = Engine();
    if (!engine)
        return true;
    for (const char* picture : { "Black.bmp", "Dummy_A.bmp", "Dummy_B.bmp" }) {
        for (ProjektInfo* project : ProjektsOf(engine->waveProjekts)) {
            if (strcasecmp(project->name, picture) != 0)
                continue;
            if (ListNode* first = FirstNode(&project->tracks))
                reinterpret_cast<SampleInfo*>(first)->si_Users = 0;
        }
    }
    // The slides held in the storyboard clipboard go with their sources.
    FreeStoryboardRecords(StoryboardClipboard(), true);
    for (ProjektInfo* project : ProjektsOf(engine->slideshows))
        CloseProjekt(project);
    for (ProjektInfo* project : ProjektsOf(engine->waveProjekts))
        if (FindDocumentOf(project))
            CloseProjekt(project);
    CloseUnusedProjekts();
    return engine->slideshowCount == 0 && engine->waveProjektCount == 0;
}

bool SaveProjekt(ProjektInfo* project, int mode)
{
    if (!project)
        return false;
    bool saved = false;
    if (project->kind == kProjektWave)
        saved = vistrel::SaveProjektInPlace(project);
    else if (project->kind == kProjektSlideshow)
        saved = SaveSlideshowFile(project, mode);
    if (saved)
        project->changeCounter = 0;
    return saved;
}

std::string ProjektCaptionText(const ProjektInfo* project)
{
    if (!project)
        return std::string();
    std::string name = SplitPath(project->name).name;
    name.resize(Utf8CutLength(name, kCaptionMax));
    return name;
}

void UpdateProjektCaption(ProjektInfo* project)
{
    if (!project || !project->view)
        return;
    Shell().ShowProjektCaption(project, ProjektCaptionText(project));
}

std::string DocumentTitleText(const ProjektInfo* project)
{
    if (!project)
        return std::string();
    if (project->kind == kProjektWave)
        return std::string(project->name) + " " + std::to_string(long(project->rate)) + " Hz";
    return project->name;
}

} // namespace vistrel
