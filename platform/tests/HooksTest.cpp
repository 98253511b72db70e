/*
 * Checks how messages reach a window through the hooks laid over it, and how commands pass along a
 * chain of targets. Windows, hooks and targets write to one shared log, so the order of calls can
 * be compared as a list. Hooks also raise the ping's wParam by one as they pass it on, and the
 * window returns ten times what it receives, so the result alone tells how many hooks the message
 * went through. The remaining tests cover taking hooks off, destroying either side first, and
 * posted messages.
 */
#include "platform/ui/MessageWindow.h"
#include "platform/ui/SubclassWnd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

constexpr win::UINT kPing = WM_USER + 7;

// Shared by all tests here, so each one that reads it clears it first.
std::vector<std::string> g_log;

class LoggingWindow : public MessageWindow<QWidget> {
public:
    LRESULT WindowProc(win::UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Sent with 1 through two hooks, the ping arrives as 3 and returns 30.
        if (message == kPing) {
            g_log.push_back("window " + std::to_string(wParam));
            return LRESULT(wParam) * 10;
        }
        // Records whether the map still has hooks for this window at the moment it handles its own
        // destruction.
        if (message == WM_NCDESTROY)
            g_log.push_back(GetSubclassWndMap().Lookup(this) ? "ncdestroy hooked" : "ncdestroy unhooked");
        return MessageTarget::WindowProc(message, wParam, lParam);
    }
};

// Logs each ping, then either ends it or passes it on. Other messages go through unchanged.
class LoggingHook : public CSubclassWnd {
public:
    explicit LoggingHook(std::string name, bool consume = false)
        : m_name(std::move(name))
        , m_consume(consume)
    {
    }
    LRESULT HandleMessage(win::UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kPing)
            return CSubclassWnd::HandleMessage(message, wParam, lParam);
        g_log.push_back(m_name);
        // Not calling the base keeps the message from later hooks and the window; -1 is a result
        // the window would not give for these pings.
        if (m_consume)
            return -1;
        return CSubclassWnd::HandleMessage(message, wParam + 1, lParam);
    }

private:
    std::string m_name;
    bool m_consume;
};

TEST(WindowHooks, LastHookedSeesMessagesFirstAndRemovalKeepsTheRest)
{
    g_log.clear();
    LoggingWindow window;
    LoggingHook early("early"), late("late");
    early.Subclass(&window);
    late.Subclass(&window);
    EXPECT_EQ(window.sendMessage(kPing, 1), 30);
    EXPECT_EQ(g_log, (std::vector<std::string> { "late", "early", "window 3" }));

    g_log.clear();
    // Takes out the inner hook, the one between late and the window, so late must now pass
    // straight to the window: 1 becomes 2, result 20.
    early.Subclass(nullptr);
    EXPECT_FALSE(early.IsHooked());
    EXPECT_EQ(window.sendMessage(kPing, 1), 20);
    EXPECT_EQ(g_log, (std::vector<std::string> { "late", "window 2" }));

    g_log.clear();
    late.Subclass(nullptr);
    // Removing the last hook must drop the window's entry from the map, not leave an empty one.
    EXPECT_EQ(GetSubclassWndMap().Lookup(&window), nullptr);
    EXPECT_EQ(GetSubclassWndMap().WindowCount(), 0u);
    EXPECT_EQ(window.sendMessage(kPing, 1), 10);
    EXPECT_EQ(g_log, (std::vector<std::string> { "window 1" }));
}

TEST(WindowHooks, AHookMayConsumeAndRemovingAStrangerChangesNothing)
{
    g_log.clear();
    LoggingWindow window;
    LoggingHook stopper("stopper", true), stranger("stranger");
    stopper.Subclass(&window);
    // stranger was never hooked to anything; the ping below shows that stopper's hook survives the
    // call.
    GetSubclassWndMap().Remove(&stranger);
    EXPECT_EQ(window.sendMessage(kPing, 1), -1);
    EXPECT_EQ(g_log, (std::vector<std::string> { "stopper" }));
    stopper.Subclass(nullptr);
}

TEST(WindowHooks, DestroyingTheWindowUnhooksAllBeforeItsOwnNcDestroy)
{
    g_log.clear();
    // Declared outside the block so that the hooks outlive the window and can be asked about it
    // afterwards.
    LoggingHook a("a"), b("b");
    {
        auto window = std::make_unique<LoggingWindow>();
        a.Subclass(window.get());
        b.Subclass(window.get());
        // The log must hold exactly one entry at the end, so deleting the window after
        // DestroyWindow must not send WM_NCDESTROY a second time.
        window->DestroyWindow();
    }
    EXPECT_FALSE(a.IsHooked());
    EXPECT_FALSE(b.IsHooked());
    EXPECT_EQ(GetSubclassWndMap().WindowCount(), 0u);
    EXPECT_EQ(g_log, (std::vector<std::string> { "ncdestroy unhooked" }));
}

TEST(WindowHooks, PlainWidgetsAndHooksDestroyedFirstLeaveNothingBehind)
{
    // A plain QWidget has no WindowProc of its own, yet deleting it must still release its hook.
    auto plain = std::make_unique<QWidget>();
    LoggingHook onPlain("plain");
    onPlain.Subclass(plain.get());
    plain.reset();
    EXPECT_FALSE(onPlain.IsHooked());

    g_log.clear();
    LoggingWindow window;
    {
        // Here the hook goes first; the ping must then reach the window unchanged and not touch
        // the dead hook.
        LoggingHook shortLived("short");
        shortLived.Subclass(&window);
    }
    EXPECT_EQ(window.sendMessage(kPing, 1), 10);
    EXPECT_EQ(g_log, (std::vector<std::string> { "window 1" }));
}

TEST(MessageWindows, PostedMessagesArriveInOrderThroughTheHooks)
{
    g_log.clear();
    LoggingWindow window;
    LoggingHook hook("hook");
    hook.Subclass(&window);
    window.postMessage(kPing, 4);
    window.postMessage(kPing, 6);
    // Posting only queues; nothing runs until the events are delivered below.
    EXPECT_TRUE(g_log.empty());
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(g_log, (std::vector<std::string> { "hook", "window 5", "hook", "window 7" }));
    hook.Subclass(nullptr);
}

class Target : public CommandTarget {
public:
    Target(std::string name, win::UINT handles, CommandTarget* next)
        : m_next(next)
        , m_name(std::move(name))
        , m_handles(handles)
    {
    }
    // Logs before answering, so the log shows targets that refused the command as well as the one
    // that took it.
    bool OnCmdMsg(win::UINT id, int) override
    {
        g_log.push_back(m_name);
        return id == m_handles;
    }
    CommandTarget* NextCommandTarget() const override { return m_next; }
    // Public so that a test can close the chain into a loop.
    CommandTarget* m_next;

private:
    std::string m_name;
    win::UINT m_handles;
};

TEST(CommandRouting, ViewDocumentMainWindowApplication)
{
    // Built from the end of the route backwards, since each target needs the address of the next.
    Target app("application", 4, nullptr);
    Target main("main window", 3, &app);
    Target document("document", 2, &main);
    Target view("view", 1, &document);
    const std::pair<win::UINT, std::vector<std::string>> cases[] = {
        { 1, { "view" } },
        { 3, { "view", "document", "main window" } },
        { 9, { "view", "document", "main window", "application" } },
    };
    for (const auto& [id, route] : cases) {
        g_log.clear();
        EXPECT_EQ(RouteCommand(&view, id, 0), id != 9);
        EXPECT_EQ(g_log, route);
    }
    // A route that comes back to its start ends there.
    app.m_next = &view;
    g_log.clear();
    EXPECT_FALSE(RouteCommand(&view, 9, 0));
    // Four entries: every target was asked once, and view not a second time.
    EXPECT_EQ(g_log.size(), 4u);
}

TEST(MessageWindows, WmCommandFollowsTheRoute)
{
    g_log.clear();
    Target app("application", 77, nullptr);
    // Handles no command itself, so WM_COMMAND has to go on to the next target.
    class Routed : public MessageWindow<QWidget> {
    public:
        CommandTarget* next = nullptr;
        CommandTarget* NextCommandTarget() const override { return next; }
    } window;
    window.next = &app;
    // The low word carries the command id and the high word the notification code; 1 reports the
    // command as handled.
    EXPECT_EQ(window.sendMessage(WM_COMMAND, MAKEWPARAM(77, 0)), 1);
    EXPECT_EQ(g_log, (std::vector<std::string> { "application" }));
}

}  // namespace
}  // namespace ui
