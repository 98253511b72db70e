#include "engine/services/ControlsService.h"

#include "platform/ui/Requesters.h"

namespace vistrel {

namespace {

    constexpr const char* kCaption = ""; // The application's name.

    ControlsService s_defaultControls;
    ControlsService* s_controls = nullptr;

} // namespace

int ControlsService::TwoReq(
    const std::string& text, const std::string& firstCaption, const std::string& secondCaption)
{
    int const chosen = ui::ShowChoice(text, kCaption, { firstCaption, secondCaption }, 0);
    return chosen == 0 ? 1 : 2;
}

int ControlsService::ThreeReq(const std::string& text, const std::string& firstCaption,
    const std::string& secondCaption, const std::string& thirdCaption, const int32_t* /*layout*/,
    int /*layoutCount*/)
{
    // The platform question lays out its own buttons, so the rectangles of a
    // layout have nothing to apply to here; the skinned dialog uses them.
    int const chosen = ui::ShowChoice(text, kCaption, { firstCaption, secondCaption, thirdCaption }, 0);
    switch (chosen) {
    case 0:
        return 1;
    case 2:
        return 5;
    default:
        return 2; // Second button, or closed like Cancel.
    }
}

ControlsService& Controls() { return s_controls ? *s_controls : s_defaultControls; }

void RegisterControlsService(ControlsService* service) { s_controls = service; }

} // namespace vistrel
