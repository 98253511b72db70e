// The window the offline passes post their block messages to. Apart from
// the host, as it needs Qt: a job without windows never sets one.
#include "AudioEffects/plugins/GraphTypes.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "platform/ui/MessageEvent.h"

#include <QCoreApplication>
#include <QPointer>

namespace vistrel {

void SetPlugInMessageTarget(QObject* target)
{
    if (!target) {
        ThePlugInHost().offlineBlockMessage = nullptr;
        return;
    }
    ThePlugInHost().offlineBlockMessage = [window = QPointer<QObject>(target)](int32_t block) {
        if (window)
            QCoreApplication::postEvent(window, new ui::MessageEvent(kOfflineBlockMessage, ui::WPARAM(block), 0));
    };
}

} // namespace vistrel
