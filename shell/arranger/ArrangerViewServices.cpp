#include "shell/arranger/ArrangerViewServices.h"

namespace shell {

using namespace vistrel;

namespace {

    ArrangerViewServices s_default;
    ArrangerViewServices* s_services = nullptr;

} // namespace

void ArrangerViewServices::CalcTrackCrossfades(ProjektInfo*, SampleInfo*) { }

bool ArrangerViewServices::IsStoryboardRow(const ProjektInfo*, const SampleInfo*, int row) { return row == 0; }

void ArrangerViewServices::FinishTrackViewRecord(ProjektInfo*, SampleInfo*, int) { }

void ArrangerViewServices::PlaceViewControls(ProjektInfo*, int, const ViewControlPlaces&) { }

void ArrangerViewServices::SetHandlePictures(ProjektInfo*, const SkinPicture*) { }

void ArrangerViewServices::PaintProjektViews(ProjektInfo*, gdi::DeviceContext&, int) { }

void ArrangerViewServices::UpdateDocumentTitle(ProjektInfo*, int) { }

void ArrangerViewServices::ArrangeChildWindows(int, int, int) { }

int ArrangerViewServices::GetMainWorkspace() { return 0; }

double ArrangerViewServices::GetScreenScale() { return 1.0; }

void ArrangerViewServices::ShowCursorPosition(ProjektInfo*, int32_t) { }

bool ArrangerViewServices::RecordingActive() { return false; }

void ArrangerViewServices::ViewActivated(ProjektInfo*, bool) { }

void ArrangerViewServices::ApplyInterfaceMode(CRud4View&, bool) { }

void ArrangerViewServices::ShowObjectMenu(ProjektInfo*, uint32_t, PlayListEntry*, const QPoint&) { }

void ArrangerViewServices::EditPictureDuration(ProjektInfo*, PlayListEntry*) { }

void ArrangerViewServices::EditSlideTitle(ProjektInfo*, PlayListEntry*) { }

// A reference kept by a caller does not follow a later registration; asking again does.
ArrangerViewServices& ArrangerServices() { return s_services ? *s_services : s_default; }

void RegisterArrangerViewServices(ArrangerViewServices* services) { s_services = services; }

} // namespace shell
