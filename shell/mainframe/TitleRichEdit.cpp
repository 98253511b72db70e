#include "shell/mainframe/TitleRichEdit.h"

#include "controls/RichEditCtrlEx.h"

#include <memory>

namespace vistrel {

namespace {
    constexpr const char* kObjectName = "TitleRichEdit";
}

CRichEditCtrlEx* CreateTitleRichEdit(QWidget* frame)
{
    auto edit = std::make_unique<CRichEditCtrlEx>();
    // Child, border and multi-line; never shown.
    if (!edit->Create(WS_CHILD | WS_BORDER | ES_MULTILINE, { 0, 0, 298, 225 }, frame, kTitleRichEditId))
        return nullptr;
    edit->setObjectName(kObjectName);
    return edit.release(); // owned by `frame` from now on
}

CRichEditCtrlEx* TitleRichEdit(const QWidget* frame)
{
    return frame ? frame->findChild<CRichEditCtrlEx*>(kObjectName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace vistrel
