/*
 * Shows three file patterns in line edits and writes them back into the caller's array when the
 * user presses OK. The dialog keeps a pointer to that array from construction until OnOK, while
 * Cancel goes straight to reject and writes nothing. Each edit carries its control id as object
 * name, which is how Edit finds it.
 */
#include "explorer/Framework/UserFiltersConfig.h"

#include "controls/dialogs/DialogLook.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

CUserFiltersConfig::CUserFiltersConfig(std::array<std::string, 3>& filters, QWidget* parent)
    : QDialog(parent), m_filters(&filters)
{
    setObjectName(QString::number(kUserFiltersTemplate));
    setWindowTitle(QStringLiteral("User Filters"));
    ApplyPlainDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    auto* hint = new QLabel(QStringLiteral("File patterns the lists can show, for example *.jpg;*.png"), this);
    layout->addWidget(hint);
    auto* fields = new QFormLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(8);
    // The id in decimal becomes the object name, so kUserFilter0 gives an edit named 972. Changing
    // this format would break the lookup in Edit.
    auto makeEdit = [this](int id) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        edit->setMinimumWidth(260);
        return edit;
    };
    m_filterEdit0 = makeEdit(kUserFilter0);
    m_filterEdit1 = makeEdit(kUserFilter1);
    m_filterEdit2 = makeEdit(kUserFilter2);
    fields->addRow(QStringLiteral("Filter 1:"), m_filterEdit0);
    fields->addRow(QStringLiteral("Filter 2:"), m_filterEdit1);
    fields->addRow(QStringLiteral("Filter 3:"), m_filterEdit2);
    layout->addLayout(fields);
    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &CUserFiltersConfig::OnOK);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_filterEdit0->setText(QString::fromStdString(filters[0]));
    m_filterEdit1->setText(QString::fromStdString(filters[1]));
    m_filterEdit2->setText(QString::fromStdString(filters[2]));
}

// Gives null for an id that no line edit carries.
QLineEdit* CUserFiltersConfig::Edit(int id) const { return findChild<QLineEdit*>(QString::number(id)); }

// The array is written before accept ends the dialog, so a caller that sees Accepted can read the
// new texts at once. Nothing is trimmed or checked, and an empty text is stored as empty.
void CUserFiltersConfig::OnOK()
{
    (*m_filters)[0] = m_filterEdit0->text().toStdString();
    (*m_filters)[1] = m_filterEdit1->text().toStdString();
    (*m_filters)[2] = m_filterEdit2->text().toStdString();
    accept();
}

} // namespace vistrel
