#pragma once
// Context and button menus as the running program's tests meet them: a menu
// runs its own event loop, so what the user does in it is queued before the
// menu opens and done as soon as it shows.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace vistrel::testing {

/// Calls `inMenu` with the next menu that pops up, once, as soon as it is
/// visible.
inline void WhenMenuOpens(std::function<void(QMenu&)> inMenu)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, inMenu = std::move(inMenu)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        inMenu(*menu);
    });
    poll->start();
}

/// Opens the context menu of `target` at `point` (in its own coordinates)
/// and picks the enabled item `choice`; `look` sees the open menu first.
/// False when the menu did not open or had no such enabled item.
inline bool ChooseFromMenu(QWidget* target, QPoint point, const QString& choice,
    const std::function<void(QMenu&)>& look = {})
{
    bool opened = false;
    bool found = false;
    WhenMenuOpens([&](QMenu& menu) {
        opened = true;
        if (look)
            look(menu);
        for (QAction* action : menu.actions())
            if (action->text() == choice && action->isEnabled()) {
                found = true;
                menu.setActiveAction(action);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(&menu, &enter);
                return;
            }
        menu.close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, target->mapToGlobal(point));
    QCoreApplication::sendEvent(target, &event);
    return opened && found;
}

/// The same on a list or tree: `point` is in its viewport.
inline bool ChooseFromMenu(QAbstractItemView* view, QPoint point, const QString& choice,
    const std::function<void(QMenu&)>& look = {})
{
    return ChooseFromMenu(view->viewport(), point, choice, look);
}

} // namespace vistrel::testing
