#pragma once
// The web space dialog ("Web Space Manager", template 2136): opens when a
// new clip does not fit into the user's free space on the service. It lists
// the clips the user published earlier, shows the type, size, upload date
// and vote of the one chosen, and deletes it on the service with "Delete
// Title". "Proceed" is offered only while the needed bytes are less than
// the free space.
//
// Run by the publishing road through CWebPublishingWindows
// (WebPublishingWindows.h).
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace vistrel {

class WebPublisher;

constexpr int kWebSpaceTemplate = 2136;

/// Control ids (object names of the widgets).
enum WebSpaceControl : int {
    kSpaceProceed = 1,
    kSpaceCancel = 2,
    kSpaceTitles = 112,
    kSpaceDelete = 109,
    kSpaceFree = 110,
    kSpaceNeeded = 111,
    kSpaceType = 106,
    kSpaceSize = 937,
    kSpaceDate = 107,
    kSpaceVote = 108,
};

class CWebSpaceDlg final : public QDialog {
    Q_OBJECT
public:
    CWebSpaceDlg(WebPublisher& publisher, int32_t neededBytes, QWidget* parent = nullptr);

    QWidget* Control(int id) const;
    QString Text(int id) const;

    void OnTitleSelChange();
    void OnDeleteTitle();

private:
    /// Free and needed space, and whether "Proceed" is offered.
    void ShowSpace();

    WebPublisher& m_publisher;
    int32_t m_neededBytes;
    QListWidget* m_titles;
    QLabel* m_type;
    QLabel* m_free;
    QLabel* m_needed;
    QLabel* m_size;
    QLabel* m_date;
    QLabel* m_vote;
    QPushButton* m_proceed;
    QPushButton* m_delete;
};

} // namespace vistrel
