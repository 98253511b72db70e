/*
 * Settles for a command id both the state a menu shows it in and who carries it out, with one
 * order of targets: the active document, the main window, then the active arranger view. Key
 * presses join the same route: an event filter on the whole application looks a key up in the
 * accelerator table and passes the command found to the router. InstallMainMenus registers the
 * menus and sets that filter up, so the application object must exist by then.
 */
#include "shell/mainframe/MainMenus.h"

#include "controls/TU_Menu.h"
#include "editing/ObjectDrag.h"
#include "editing/Rud4Doc.h"
#include "engine/core/SmallHelpers.h"
#include "platform/ui/VirtualKeys.h"
#include "resources/Accelerators.h"
#include "resources/MainMenus.h"
#include "resources/ObjectMenus.h"
#include "shell/app/Rud4App.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/ArrangerViewCommands.h"
#include "shell/mainframe/ButtonPopupMenus.h"
#include "shell/mainframe/MainFrm.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <memory>

namespace vistrel {

namespace {

    bool DocumentCarriesOut(uint32_t id)
    {
        const DocumentCommandEntry* entry = FindDocumentCommand(id);
        return entry && entry->handler;
    }

    // Turns key presses into commands while the main window has the keyboard.
    class AcceleratorFilter final : public QObject {
    public:
        bool eventFilter(QObject* receiver, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress || !frame || !AcceleratorsApplyTo(*frame, receiver))
                return false;
            auto* key = static_cast<QKeyEvent*>(event);
            // A view that carries out keys of its own (the file list's Delete,
            // Backspace, digits) is marked so and asked first, the way Qt
            // widgets claim keys: by accepting the shortcut override.
            if (receiver->property("vistrelOwnKeys").toBool()) {
                // The probe is ignored first because a Qt event starts out accepted, and an
                // untouched one would look like a claim. Sending it runs this filter again, but
                // its type is not KeyPress, so it passes straight through.
                QKeyEvent override(QEvent::ShortcutOverride, key->key(), key->modifiers(), key->text());
                override.ignore();
                QCoreApplication::sendEvent(receiver, &override);
                if (override.isAccepted())
                    return false;
            }
            uint32_t const id = AcceleratorCommandOf(*key);
            // A key whose command nobody carries out yet stays the window's.
            if (id == 0 || (!DocumentCarriesOut(id) && !MainFrameHandlesCommand(id)))
                return false;
            // The key is used up whatever the route returns, for instance for a document command
            // while no document is active.
            RouteMainCommand(*frame, id, 1);
            return true;
        }
        CMainFrame* frame = nullptr;
    };
    std::unique_ptr<AcceleratorFilter> s_accelerators;

    void ApplyStates(TU_Menu& menu)
    {
        for (const TU_Menu::Item& item : menu.Items()) {
            if (item.popup) {
                ApplyStates(*item.popup);
                continue;
            }
            if (!item.action || (item.flags & MF_SEPARATOR))
                continue;
            CommandState const state = QueryMainCommandState(item.id);
            item.action->setEnabled(state.enabled);
            item.action->setToolTip(QString::fromStdString(state.reason));
            if (state.check >= 0) {
                item.action->setCheckable(true);
                item.action->setChecked(state.check == 1);
            }
        }
        // QMenu shows no tooltips by default, so the reasons set above would stay hidden without
        // this.
        menu.Menu().setToolTipsVisible(true);
    }

}  // namespace

CRud4Doc* ActiveDocument()
{
    if (auto* view = dynamic_cast<shell::CRud4View*>(GetActiveArrangerView()))
        if (CRud4Doc* document = FindDocumentOf(view->Projekt()))
            return document;
    ProjektInfo* project = GetActiveProjekt();
    return project ? FindDocumentOf(project) : nullptr;
}

// When the document does not take an id accepted here, QueryMainCommandState shows it enabled and
// RouteMainCommand sends it to the frame, so an id added here needs a handler there. The ranges
// include both ends: 367 and 371 are accepted, 372 is not.
bool MainFrameHandlesCommand(uint32_t id)
{
    static constexpr uint32_t kCommands[] = {
        cmd::Minimize,  cmd::Close, cmd::NewDiscProject, cmd::LoadDiscProject, cmd::SaveDiscProject,
        cmd::SaveDiscProjectAs, cmd::DeleteDiscProject, cmd::NewSlideshow, cmd::DeleteSlideshow, cmd::LoadSlideshow,
        33534, 33532, 33531, 33540, 34018, 33712, 33722, 33700, 33662, 34017, 33914,
        // The help commands and the application's own.
        57666, 57670, 57600, 57602, 57648, 57664, 32808, 32975,
    };
    if ((id >= 367 && id <= 371) || (id >= 1063 && id <= 1072) || (id >= 482 && id <= 489))
        return true;
    for (uint32_t c : kCommands)
        if (c == id)
            return true;
    return false;
}

CommandState QueryMainCommandState(uint32_t id)
{
    CRud4Doc* document = ActiveDocument();
    if (document && DocumentCarriesOut(id))
        return QueryDocumentCommand(*document, id);
    CommandState state;
    // A command that matches the current mouse mode gets check 1, the others of this range 0, so
    // the menu reads like a radio group.
    if (id >= 482 && id <= 489)
        state.check = MouseMode() == int32_t(MouseModeFromCommand(int(id))) ? 1 : 0;
    if (MainFrameHandlesCommand(id))
        return state;
    if (shell::IsArrangerViewCommand(id) && dynamic_cast<shell::CRud4View*>(GetActiveArrangerView()))
        return state;
    state.enabled = false;
    if (const DocumentCommandEntry* entry = FindDocumentCommand(id); entry && entry->unavailable)
        state.reason = entry->unavailable;
    return state;
}

bool RouteMainCommand(CMainFrame& frame, uint32_t id, int code)
{
    CRud4Doc* document = ActiveDocument();
    if (document && DocumentCarriesOut(id))
        return DispatchDocumentCommand(*document, id);
    // These two ids are also in the main window's list, so this test has to come before that one.
    // They count as handled even without an application object.
    if (id == 57666 || id == 57670) {
        if (shell::CRud4App* app = shell::GetRud4App())
            app->WinHelp(0, 3);  // the help index
        return true;
    }
    if (MainFrameHandlesCommand(id))
        return ui::RouteCommand(&frame, id, code);
    // The view's own commands (markers, stored ranges) go to the active view.
    if (auto* view = dynamic_cast<shell::CRud4View*>(GetActiveArrangerView()); view && shell::IsArrangerViewCommand(id))
        return ui::RouteCommand(view, id, code);
    return false;
}

void ApplyCommandStates(TU_Menu& menu) { ApplyStates(menu); }

uint32_t AcceleratorCommandOf(const QKeyEvent& event)
{
    Qt::KeyboardModifiers const mods = event.modifiers();
    int32_t vk = ui::VirtualKeyFromQt(event.key());
    // Qt reports the keypad's decimal key as period or comma, depending on the keyboard layout;
    // both become one key code here.
    if ((mods & Qt::KeypadModifier) && (event.key() == Qt::Key_Period || event.key() == Qt::Key_Comma))
        vk = 0x6E;  // the keypad's decimal key
    if (vk < 0)
        return 0;
    // Shift, Control and Alt alone take part in the lookup; the keypad flag is dropped. Control
    // with Shift gives FCONTROL | FSHIFT.
    uint8_t modifiers = 0;
    if (mods & Qt::ShiftModifier)
        modifiers |= res::FSHIFT;
    if (mods & Qt::ControlModifier)
        modifiers |= res::FCONTROL;
    if (mods & Qt::AltModifier)
        modifiers |= res::FALT;
    return res::TranslateAccelerator(vk, modifiers).value_or(0);
}

bool AcceleratorsApplyTo(const CMainFrame& frame, const QObject* receiver)
{
    // The application's filter also sees events for objects that are no widgets, such as a
    // QWindow; the cast turns them away. A dialog is its own window() even with the frame as its
    // parent, so it keeps its keys.
    auto* widget = qobject_cast<const QWidget*>(receiver);
    if (!widget || widget->window() != &frame)
        return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return false;
    if (auto* combo = qobject_cast<const QComboBox*>(widget); combo && combo->isEditable())
        return false;
    return true;
}

void InstallMainMenus(CMainFrame* frame)
{
    // The old filter goes first, so a second call replaces it instead of adding another. With null
    // the work ends here, and menus registered earlier stay registered.
    if (s_accelerators) {
        qApp->removeEventFilter(s_accelerators.get());
        s_accelerators.reset();
    }
    if (!frame)
        return;
    res::RegisterMainWindowMenus();
    res::RegisterObjectMenus();
    RegisterButtonPopupMenus();
    s_accelerators = std::make_unique<AcceleratorFilter>();
    s_accelerators->frame = frame;
    qApp->installEventFilter(s_accelerators.get());
}

}  // namespace vistrel
