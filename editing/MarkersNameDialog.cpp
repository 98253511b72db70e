/*
 * Asks for a marker name with a small modal dialog, unless an installed callback answers first.
 * The question tries the callback, then checks whether a user can be asked at all, and only then
 * builds the dialog and waits for it. Cancel and the lack of a user give the same empty result.
 */
#include "editing/MarkersNameDialog.h"

#include "engine/core/Messages.h"
#include "platform/ui/QtRequesters.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace vistrel {

namespace {

    constexpr int kNameEditId = 101;

    MarkerNameAsker& InstalledAsker()
    {
        static MarkerNameAsker asker;
        return asker;
    }

} // namespace

CCursorName::CCursorName(QWidget* parent, long textId, long captionId)
    : QDialog(parent)
{
    setWindowTitle(
        captionId ? QString::fromStdString(TableText(captionId)) : QStringLiteral("Edit marker name"));
    // The dialog is the Qt parent of its widgets and deletes them, so the member is a plain
    // pointer that needs no cleanup.
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kNameEditId));
    if (textId)
        m_edit->setText(QString::fromStdString(TableText(textId)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

std::string CCursorName::Name() const { return m_edit->text().toStdString(); }

void CCursorName::SetName(const std::string& name) { m_edit->setText(QString::fromStdString(name)); }

void CCursorName::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_edit->setFocus();
    // With the whole text selected, the first key typed replaces the suggested name.
    m_edit->selectAll();
}

void SetMarkerNameAsker(MarkerNameAsker asker) { InstalledAsker() = std::move(asker); }

std::optional<std::string> AskMarkerName(long textId, long captionId)
{
    // Asked before the user check, so an installed callback also answers where no dialog can be
    // shown.
    if (const MarkerNameAsker& asker = InstalledAsker())
        return asker(
            textId ? TableText(textId) : std::string(), captionId ? TableText(captionId) : std::string());
    if (!ui::CanAskUser())
        return std::nullopt;
    CCursorName dialog(nullptr, textId, captionId);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Name();
}

} // namespace vistrel
