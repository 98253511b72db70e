#include "controls/dialogs/DialogLook.h"

#include "controls/DialogSkin.h"

namespace vistrel {

void ApplyPlainDialogLook(QWidget& dialog) { ApplyDialogSkin(dialog); }

void ApplySkinnedDialogLook(QWidget& dialog) { ApplyDialogSkin(dialog); }

} // namespace vistrel
