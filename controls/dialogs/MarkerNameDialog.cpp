/*
 * Asks for a marker name in a modal window and hands the typed text back to whoever raised the
 * question. Once AskWithDialog is registered as the asker, each question builds its own
 * CCursorName, runs it and reads the edit field after OK. Apart from that registration nothing is
 * kept between questions.
 */
#include "controls/dialogs/MarkerNameDialog.h"

#include "editing/MarkerNameQuestion.h"
#include "engine/core/Messages.h"
#include "platform/ui/QtRequesters.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    constexpr int kNameEditId = 101;

    std::string TextOf(long id) { return id ? TableText(id) : std::string(); }

    // No value means there is no answer, either because nobody can be asked or because of Cancel.
    // An empty string is a real answer: OK on a cleared field.
    std::optional<std::string> AskWithDialog(const std::string& text, const std::string& caption)
    {
        if (!ui::CanAskUser())
            return std::nullopt;
        CCursorName dialog(nullptr, text, caption);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Name();
    }

} // namespace

CCursorName::CCursorName(QWidget* parent, long textId, long captionId)
    : CCursorName(parent, TextOf(textId), TextOf(captionId))
{
}

CCursorName::CCursorName(QWidget* parent, const std::string& text, const std::string& caption)
    : QDialog(parent)
{
    setWindowTitle(caption.empty() ? QStringLiteral("Edit marker name") : QString::fromStdString(caption));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kNameEditId));
    m_edit->setText(QString::fromStdString(text));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
}

std::string CCursorName::Name() const { return m_edit->text().toStdString(); }

void CCursorName::SetName(const std::string& name) { m_edit->setText(QString::fromStdString(name)); }

// Focus and selection are set again at every show, so text given through SetName beforehand is
// selected too and typing replaces it.
void CCursorName::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_edit->setFocus();
    m_edit->selectAll();
}

void InstallMarkerNameDialog(bool install) { SetMarkerNameAsker(install ? MarkerNameAsker(AskWithDialog) : nullptr); }

} // namespace vistrel
