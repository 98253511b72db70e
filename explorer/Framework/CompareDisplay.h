#pragma once
// The compare display: a pane host (CCompareDisplay) whose file lists
// (CCompareListView) show related folders side by side and only follow
// navigation within the folder each started from, with a small control
// pane (CComparePane) of compare buttons that tell the parent frame what
// was asked (messages 32888 to 32890).
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

namespace vistrel {

class CCompareDisplay final : public CResourceDisplay {
public:
    using CResourceDisplay::CResourceDisplay;
};

/// What a compare list does with a folder it is asked to show.
struct CompareListStep {
    bool list = false; ///< the folder is listed
    bool steppedUp = false; ///< tell the parent (32892): a step towards the base
    bool askBelow = false; ///< ask the parent (32891) whether to go below the base
};

/// The rule of a compare list with base folder `base`, current folder
/// `current` and the pass-through flag: the first folder is always listed
/// and becomes the base; later ones only when they lie between the base and
/// the current folder, or below the base (when the parent agrees); names
/// compare ignoring case.
CompareListStep DecideCompareListStep(const xAppPath& base, const xAppPath& current, bool passThrough,
    const xAppPath& target);

class CCompareListView final : public CAppListView {
public:
    using CAppListView::CAppListView;

    /// Lists `target` by the rule above; false when it was refused.
    bool ListCompareFolder(const xAppPath& target);
    const xAppPath& BaseFolder() const { return m_baseFolder; }

    /// The parent frame's answers: 32891 (may the list go below its base?)
    /// and the notice 32892 (it stepped up towards the base).
    std::function<bool(const xAppPath&)> askBelowBase;
    std::function<void()> steppedUp;

private:
    xAppPath m_baseFolder;
    bool m_passThrough = false;
};

/// The control pane (form 810): buttons 928/934 send 32889 with 2/3,
/// 929/935 send 32890 with 2/3, 933 sends 32888 with the state of the
/// check box 931.
class CComparePane final : public QWidget {
public:
    explicit CComparePane(QWidget* parent = nullptr);
    /// Where the messages go (the parent frame).
    std::function<void(int message, int wParam)> sendToParent;
    QPushButton* Button(int id) const;

private:
    QCheckBox* m_option = nullptr;
};

} // namespace vistrel
