#pragma once
// What the engine needs of the skinned controls and common dialogs.

#include <cstdint>
#include <string>

namespace vistrel {

/// What the engine needs of the skinned controls and common dialogs. Until
/// that subsystem registers its own, the default below asks its questions
/// through the platform requesters (ui::ShowChoice), centred on the main
/// window by the platform, and never offers a "Don't show again" box.
/// Thread: the user-interface thread; every call is modal.
class ControlsService {
public:
    virtual ~ControlsService() = default;
    /// The two-button requester: shows `text` with the captions on its OK and
    /// Cancel buttons. Ends with 1 (first button) or 2 (second button, or
    /// closed without a choice); 4097 or 4098 when its "Don't show again"
    /// box was offered and ticked.
    virtual int TwoReq(
        const std::string& text, const std::string& firstCaption, const std::string& secondCaption);
    /// The three-button requester: OK, Cancel and a third button. Ends with 1,
    /// 2 (also when closed without a choice) or 5. `layout` holds 19 words
    /// (the rectangles of the dialog, its text and its buttons) and applies
    /// only when `layoutCount` is above 4.
    virtual int ThreeReq(const std::string& text, const std::string& firstCaption,
        const std::string& secondCaption, const std::string& thirdCaption, const int32_t* layout,
        int layoutCount);
};

/// The registered service, or the default.
ControlsService& Controls();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterControlsService(ControlsService* service);

} // namespace vistrel
