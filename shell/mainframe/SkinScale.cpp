#include "shell/mainframe/SkinScale.h"

namespace shell {

void ScaleSkinRect(int left, int top, int right, int bottom, win::RECT* out, double scaleX, double scaleY)
{
    if (!out)
        return;
    out->left = win::LONG(left * scaleX + 0.5);
    out->top = win::LONG(top * scaleY + 0.5);
    out->right = win::LONG(right * scaleX + 0.5);
    out->bottom = win::LONG(bottom * scaleY + 0.5);
}

} // namespace shell
