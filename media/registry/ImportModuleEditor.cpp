/*
 * Shows the registry's modules as a check list and writes the ticks back as the disabled flag.
 * FillList stores each module's pointer in its line, and OnOK uses that pointer to ask for the
 * module id under which the flags are kept. The pointers are borrowed, so the registry must not be
 * cleared while the dialog is open.
 */
#include "media/registry/ImportModuleEditor.h"

#include "controls/dialogs/DialogLook.h"

#include "media/registry/FileImportController.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vistrel {

namespace {

    /// The line's module, kept as its item data.
    IOVVideoImportPlugIn* ModuleOf(const QListWidgetItem* item)
    {
        return reinterpret_cast<IOVVideoImportPlugIn*>(item->data(Qt::UserRole).value<quintptr>());
    }

} // namespace

CImportModuleEditor::CImportModuleEditor(CFileImportController* controller, QWidget* parent)
    : CMyBeautyDialog(kImportModuleEditorTemplate, parent)
    , m_controller(controller)
{
    setWindowTitle("Import modules");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(kImportModuleList));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->setSpacing(1);
    layout->addWidget(m_list);
    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    m_ok = row.ok;
    m_cancel = row.cancel;
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    FillList();
    // Room for every line without scrolling.
    int const rows = std::max(m_list->count(), 4);
    // An empty list gives no positive row hint, so the font height stands in. With 16 lines of
    // height 20 and spacing 1, the rows need 16 * (20 + 2) = 352 pixels before the frame and
    // margin are added.
    int const rowHeight = m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) : fontMetrics().height() + 4;
    m_list->setMinimumSize(300, rows * (rowHeight + 2 * m_list->spacing()) + 2 * m_list->frameWidth() + 4);
    m_ok->setFocus();
}

CImportModuleEditor::~CImportModuleEditor() = default;

void CImportModuleEditor::FillList()
{
    m_list->clear();
    int32_t count = 0;
    if (!m_controller || m_controller->GetCount(&count) != win::S_OK)
        return;
    for (int32_t i = 0; i < count; ++i) {
        IOVVideoImportPlugIn* module = nullptr;
        if (m_controller->GetModule(i, &module, 0) != win::S_OK || !module)
            continue;
        ImportPlugInInfo info;
        module->GetPlugInInfo(&info);
        uint32_t flags = 0;
        // If the lookup fails, the flags stay 0 and the line appears ticked.
        m_controller->GetModuleFlags(info.moduleId, &flags);
        auto* item = new QListWidgetItem(QString::fromUtf8(info.name ? info.name : ""), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState((flags & kModuleDisabled) ? Qt::Unchecked : Qt::Checked);
        item->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(module)));
        // Can be freed here because the QString made its own copy of the name.
        FreePlugInInfoStrings(info);
    }
}

void CImportModuleEditor::OnOK()
{
    // takeItem passes ownership to the unique_ptr, so each pass deletes one line and the loop ends
    // with an empty list. Without a controller nothing is written and the dialog just accepts.
    while (m_controller && m_list->count() > 0) {
        std::unique_ptr<QListWidgetItem> item(m_list->takeItem(0));
        ImportPlugInInfo info;
        ModuleOf(item.get())->GetPlugInInfo(&info);
        uint32_t flags = 0;
        // Starts from the current flags so that bits other than kModuleDisabled survive.
        if (m_controller->GetModuleFlags(info.moduleId, &flags) == win::S_OK) {
            if (item->checkState() == Qt::Checked)
                flags &= ~kModuleDisabled;
            else
                flags |= kModuleDisabled;
            m_controller->SetModuleFlags(info.moduleId, flags);
        }
        FreePlugInInfoStrings(info);
    }
    accept();
}

int ShowImportModuleEditor(QWidget* parent)
{
    CImportModuleEditor editor(ImportController(), parent);
    return editor.exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace vistrel
