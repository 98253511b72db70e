/*
 * Decides which folders a compare list accepts, and builds the button pane that sends compare
 * commands. ListCompareFolder hands its base, current folder and pass-through flag to
 * DecideCompareListStep, which only returns flags; the view then makes the callbacks and does the
 * listing. The pane knows nothing of the lists: a click leaves through sendToParent as a message
 * number and a parameter.
 */
#include "explorer/Framework/CompareDisplay.h"

#include "controls/dialogs/DialogLook.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>

#include <strings.h>

namespace vistrel {

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

} // namespace

CompareListStep DecideCompareListStep(const xAppPath& base, const xAppPath& current, bool passThrough,
    const xAppPath& target)
{
    CompareListStep step;
    if (current.IsEmpty() || passThrough) {
        step.list = true;
        return step;
    }
    if (target == current || target.Kind() != base.Kind())
        return step;
    const std::string& n = target.Path();
    const std::string& b = base.Path();
    const std::string& c = current.Path();
    if (n.size() < b.size())
        return step;
    // With base /a/b and current /a/b/c/d, target /a/b/c is shorter than current and a prefix of
    // it, so it is listed as a step up; /a/b/x is refused.
    if (n.size() < c.size()) {
        if (StartsWithNoCase(c, n))
            step.list = step.steppedUp = true;
        return step;
    }
    // Reached only when the target is at least as long as the current path, so a sibling such as
    // /a/b/x beside /a/b/c needs the parent's consent too.
    if (StartsWithNoCase(n, b))
        step.askBelow = true;
    return step;
}

bool CCompareListView::ListCompareFolder(const xAppPath& target)
{
    const xAppPath current = CurrentFolder();
    if (current.IsEmpty()) {
        m_baseFolder = target;
        m_passThrough = true;
    }
    const CompareListStep step = DecideCompareListStep(m_baseFolder, current, m_passThrough, target);
    m_passThrough = false;
    if (step.steppedUp && steppedUp)
        steppedUp();
    bool list = step.list;
    // Without an askBelowBase callback the answer is no and the list stays where it is.
    if (step.askBelow)
        list = askBelowBase && askBelowBase(target);
    if (list)
        ListFolder(target);
    return list;
}

CComparePane::CComparePane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("810"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    struct ButtonSpec {
        int id;
        const char* text;
        int message;
        int wParam;
    };
    const ButtonSpec buttons[] = {
        {928, "<< Newer", 32889, 2},
        {934, "Newer >>", 32889, 3},
        {929, "<< Changed", 32890, 2},
        {935, "Changed >>", 32890, 3},
    };
    layout->addStretch();
    for (const auto& spec : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(spec.text), this);
        button->setObjectName(QString::number(spec.id));
        // Copied by value because the clicks come after the buttons array is gone.
        const int message = spec.message, wParam = spec.wParam;
        connect(button, &QPushButton::clicked, this, [this, message, wParam] {
            if (sendToParent)
                sendToParent(message, wParam);
        });
        layout->addWidget(button);
    }
    m_option = new QCheckBox(QStringLiteral("Sub-folders"), this);
    m_option->setObjectName(QStringLiteral("931"));
    layout->addWidget(m_option);
    auto* go = new QPushButton(QStringLiteral("Go"), this);
    go->setObjectName(QStringLiteral("933"));
    connect(go, &QPushButton::clicked, this, [this] {
        if (sendToParent)
            sendToParent(32888, m_option->isChecked() ? 1 : 0);
    });
    layout->addWidget(go);
    layout->addStretch();
}

// Null for an id without a push button, 931 included, since that is a check box.
QPushButton* CComparePane::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

} // namespace vistrel
