/*
 * Lets the user free web space by deleting published titles until the new upload fits. The
 * constructor builds the widgets, fills the list, shows the space figures and only then connects
 * the handlers. The list row is the index passed back to the publisher, which is asked again for
 * each display instead of being cached. The publisher is held by reference and must outlive the
 * dialog.
 */
#include "publishing/ui/WebSpaceDlg.h"

#include "publishing/WebPublisher.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

CWebSpaceDlg::CWebSpaceDlg(WebPublisher& publisher, int32_t neededBytes, QWidget* parent)
    : QDialog(parent)
    , m_publisher(publisher)
    , m_neededBytes(neededBytes)
    , m_titles(new QListWidget(this))
    , m_type(new QLabel(QStringLiteral("n.a."), this))
    , m_free(new QLabel(QStringLiteral("n.a."), this))
    , m_needed(new QLabel(QStringLiteral("n.a."), this))
    , m_size(new QLabel(QStringLiteral("n.a."), this))
    , m_date(new QLabel(QStringLiteral("n.a."), this))
    , m_vote(new QLabel(QStringLiteral("n.a."), this))
    , m_proceed(nullptr)
    , m_delete(new QPushButton(QStringLiteral("Delete Title"), this))
{
    setWindowTitle(QStringLiteral("Web Space Manager"));
    // Widgets are named by their id in decimal, so the title list is "112"; Control relies on
    // these names.
    setObjectName(QString::number(kWebSpaceTemplate));
    m_titles->setObjectName(QString::number(kSpaceTitles));
    m_delete->setObjectName(QString::number(kSpaceDelete));
    // Push buttons in a QDialog are auto-default unless told otherwise; with this off, Return on a
    // focused Delete Title goes to Proceed instead of deleting.
    m_delete->setAutoDefault(false);
    struct Named {
        QLabel* label;
        int id;
    };
    for (const Named& named : { Named { m_type, kSpaceType }, Named { m_free, kSpaceFree },
             Named { m_needed, kSpaceNeeded }, Named { m_size, kSpaceSize }, Named { m_date, kSpaceDate },
             Named { m_vote, kSpaceVote } })
        named.label->setObjectName(QString::number(named.id));

    auto* explanation = new QLabel(
        QStringLiteral("List of your recent Titles on the Orvel web publishing area. Choose one to get more info. You "
                       "have to free some space if you want to upload new songs."),
        this);
    explanation->setWordWrap(true);
    auto* details = new QFormLayout;
    details->addRow(QStringLiteral("Type:"), m_type);
    details->addRow(QStringLiteral("Size (bytes):"), m_size);
    details->addRow(QStringLiteral("Date of upload:"), m_date);
    details->addRow(QStringLiteral("Vote:"), m_vote);
    details->addItem(new QSpacerItem(0, 12));
    details->addRow(QStringLiteral("Free web space (bytes):"), m_free);
    details->addRow(QStringLiteral("Needed space (bytes):"), m_needed);
    auto* right = new QVBoxLayout;
    right->addLayout(details);
    right->addStretch(1);
    right->addWidget(m_delete, 0, Qt::AlignLeft);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_titles, 1);
    middle->addLayout(right, 1);

    auto* buttons = new QDialogButtonBox(this);
    m_proceed = buttons->addButton(QStringLiteral("Proceed"), QDialogButtonBox::AcceptRole);
    m_proceed->setObjectName(QString::number(kSpaceProceed));
    m_proceed->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(kSpaceCancel));
    cancel->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    resize(520, 320);

    // Rows follow the publisher's order because both handlers use the row as title index; sorting
    // the list would make them act on another title.
    for (int32_t i = 0; i < m_publisher.GetTitleCount(); ++i)
        if (const PublishedTitle* title = m_publisher.GetTitle(i))
            m_titles->addItem(QString::fromStdString(title->name));
    ShowSpace();
    connect(m_titles, &QListWidget::currentRowChanged, this, &CWebSpaceDlg::OnTitleSelChange);
    connect(m_delete, &QPushButton::clicked, this, &CWebSpaceDlg::OnDeleteTitle);
}

// The search covers nested children too, so it reaches the buttons inside the button box. An
// unknown id gives null.
QWidget* CWebSpaceDlg::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

QString CWebSpaceDlg::Text(int id) const
{
    // qobject_cast accepts null, so an unknown id and a widget that is not a label both give an
    // empty string.
    auto* label = qobject_cast<QLabel*>(Control(id));
    return label ? label->text() : QString();
}

void CWebSpaceDlg::ShowSpace()
{
    int32_t const free = m_publisher.GetFreeSpace();
    m_free->setText(QString::number(free));
    m_needed->setText(QString::number(m_neededBytes));
    // The comparison is strict: with 1000 bytes needed, 1000 free keeps Proceed disabled and 1001
    // enables it.
    m_proceed->setEnabled(m_neededBytes < free);
}

void CWebSpaceDlg::OnTitleSelChange()
{
    const PublishedTitle* title = m_publisher.GetTitle(m_titles->currentRow());
    if (!title)
        return;
    // Kinds below kStreamKindVideo count as audio, that value and higher ones as video.
    m_type->setText(title->kind < kStreamKindVideo ? QStringLiteral("Audio") : QStringLiteral("Video"));
    m_free->setText(QString::number(m_publisher.GetFreeSpace()));
    m_size->setText(QString::number(title->size));
    m_date->setText(QString::fromStdString(title->uploadDate));
    m_vote->setText(QString::number(title->vote));
}

void CWebSpaceDlg::OnDeleteTitle()
{
    int const row = m_titles->currentRow();
    // With no row chosen the row is -1 and the publisher is not called. The row goes only after
    // the publisher reports 1, which keeps rows and indexes aligned. takeItem hands over
    // ownership, hence the delete.
    if (row >= 0 && m_publisher.DeleteTitle(row) == 1)
        delete m_titles->takeItem(row);
    // Runs after a failed deletion as well; after a successful one the freed bytes may enable
    // Proceed.
    ShowSpace();
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_WebSpaceDlg.cpp"
