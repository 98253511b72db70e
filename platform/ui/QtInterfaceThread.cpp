/*
 * Gives InterfaceThread a pair of functions: one queues a call on the application object, the
 * other tells whether the caller is off that object's thread.
 */
#include "platform/ui/QtInterfaceThread.h"

#include "platform/ui/InterfaceThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace ui {

namespace {

    bool PostToEventLoop(std::function<void()> call)
    {
        QCoreApplication* const app = QCoreApplication::instance();
        if (!app)
            return false;
        // Queued even when the poster is already on the application's thread, so the call never
        // runs inside the post.
        QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
        return true;
    }

    bool OffEventLoopThread()
    {
        QCoreApplication* const app = QCoreApplication::instance();
        return app && QThread::currentThread() != app->thread();
    }

    const InterfaceThreadRoute s_qtRoute { &PostToEventLoop, &OffEventLoopThread };

} // namespace

void InstallQtInterfaceThread() { SetInterfaceThreadRoute(&s_qtRoute); }

} // namespace ui
