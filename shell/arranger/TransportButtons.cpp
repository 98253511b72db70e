/*
 * Turns a row of numbered skin rectangles into working push buttons. Each button is first created
 * at its unscaled rectangle, the coordinates that the skin pictures are in, and then moved to the
 * scaled rectangle. The loop ends at the first missing key, so the buttons made are the first ones
 * of the array, without gaps, and the caller can address them by the returned count.
 */
#include "shell/arranger/TransportButtons.h"

#include "controls/QV_UniButton.h"
#include "controls/SkinFiles.h"
#include "shell/mainframe/SkinScale.h"

#include <cstdio>

namespace shell {

using namespace vistrel;

namespace {

    // Button flags: 0x2000000 (shared by every transport button) and the
    // auto-repeat of fast forward and rewind.
    constexpr uint32_t kTransportButtonFlags = 0x2000000;
    constexpr uint32_t kTransportRepeatFlags = 0x2004000;

} // namespace

int CreateTransportButtons(const SkinPicture* normal, const SkinPicture* pressed, const SkinPicture* hover,
    const char* section, ui::MessageTarget* parent, QV_UniButton* buttons, int count, double scaleX, double scaleY)
{
    int made = 0;
    // A null parent makes no button and gives 0.
    for (int i = 0; i < count && parent; ++i) {
        const int id = kFirstTransportButtonId + i;
        // For i = 1 and i = 2 the ids are 33311 and 33312, the two with auto-repeat.
        const uint32_t flags = (id == 33311 || id == 33312) ? kTransportRepeatFlags : kTransportButtonFlags;
        char key[32];
        std::snprintf(key, sizeof key, "TRANSP_BUTTON_%d", i);
        win::RECT r;
        if (!GetSkinRect(section, key, r, 1, 1))
            break;
        QV_UniButton& button = buttons[i];
        button.setParent(&parent->Widget());
        button.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        button.Create(id, normal, pressed, QString(), flags, nullptr, nullptr, nullptr, r.left, r.top, r.right,
            r.bottom);
        button.SetHoverBitmap(hover, r.left, r.top, r.right, r.bottom);
        win::RECT scaled;
        ScaleSkinRect(r.left, r.top, r.right, r.bottom, &scaled, scaleX, scaleY);
        button.setGeometry(scaled.left, scaled.top, scaled.right - scaled.left, scaled.bottom - scaled.top);
        button.show();
        ++made;
    }
    return made;
}

} // namespace shell
