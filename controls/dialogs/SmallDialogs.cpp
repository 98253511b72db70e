/*
 * Runs three short questions: which files go with a deleted slideshow, a text edited in place, and
 * the player options of a web page. AskDeleteSlideshow and EditInPlace fetch the answer from their
 * dialog after it was accepted, while the player dialog writes its result straight to the exporter
 * from its own accept. In the first and the last, controls carry their id as object name and
 * Control finds them again by it, so ids given in a constructor and ids looked up later must
 * match.
 */
#include "controls/dialogs/SmallDialogs.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    QString SmallId(int id) { return QString::number(id); }
    QString SmallQ(const std::string& text) { return QString::fromStdString(text); }

    constexpr int kDialogWidth = 361;
    constexpr int kTallHeight = 462;
    constexpr int kShortHeight = 302;

} // namespace

// ---------------------------------------------------------------------------

CDelPhysFilesDlg::CDelPhysFilesDlg(const std::string& slideshowName, const std::vector<std::string>& usedFiles,
    const std::vector<std::string>* sharingSlideshows, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Delete slideshow"));
    ApplyPlainDialogLook(*this);
    // A null pointer, not an empty list, means that nothing is shared; an empty list still gives
    // the tall layout with its extra button.
    bool const sharing = sharingSlideshows != nullptr;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* intro = new QLabel(
        QStringLiteral("The slidshow '%1' uses the following video and audio files:").arg(SmallQ(slideshowName)), this);
    intro->setObjectName(SmallId(291));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* used = new QListWidget(this);
    used->setObjectName(SmallId(112));
    for (const std::string& file : usedFiles)
        used->addItem(SmallQ(file));
    layout->addWidget(used, 1);

    auto* sharedText = new QLabel(QStringLiteral("Video and audio files are also be used in these slideshows:"), this);
    sharedText->setObjectName(SmallId(103));
    sharedText->setWordWrap(true);
    auto* shared = new QListWidget(this);
    shared->setObjectName(SmallId(114));
    if (sharing)
        for (const std::string& show : *sharingSlideshows)
            shared->addItem(SmallQ(show));
    layout->addWidget(sharedText);
    layout->addWidget(shared, 1);

    struct Button {
        int id;
        const char* caption;
        int code;
    };
    Button const buttons[] = {
        { 115, "Delete slideshow and all used files", 3 },
        { 320, "Delete slideshow and unused files", 2 },
        { 821, "Delete slideshow only and keep files", 1 },
        { 2, "Cancel", 0 },
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(SmallId(b.id));
        // Without this, a button that gains the focus would also become the default one and take
        // the Enter key from the choice made below.
        button->setAutoDefault(false);
        // Copied so that the click handler, which runs after the constructor has ended, does not
        // refer to the local table.
        int const code = b.code;
        connect(button, &QPushButton::clicked, this, [this, code] { Choose(code); });
        layout->addWidget(button);
    }

    auto* defaultButton = static_cast<QPushButton*>(Control(sharing ? 320 : 115));
    if (!sharing) {
        // The sharing controls are created in both cases and only hidden here, so Control finds
        // them either way.
        for (int id : { 114, 103, 320 })
            Control(id)->hide();
    }
    defaultButton->setDefault(true);
    defaultButton->setFocus();
    // The size is fixed before centring because rect() supplies the offset: 361 x 462 has its
    // centre at (180, 230), so a parent window centred at (800, 500) puts the dialog at (620,
    // 270). Without a parent no position is set here.
    setFixedSize(kDialogWidth, sharing ? kTallHeight : kShortHeight);
    if (QWidget* over = parentWidget())
        move(over->window()->geometry().center() - rect().center());
}

QWidget* CDelPhysFilesDlg::Control(int id) const { return findChild<QWidget*>(SmallId(id)); }

// Stores the code before closing. Escape and the close box reject without coming here, so m_choice
// stays 0 for them as it does for Cancel.
void CDelPhysFilesDlg::Choose(int code)
{
    m_choice = code;
    if (code)
        accept();
    else
        reject();
}

int AskDeleteSlideshow(const std::string& slideshowName, const std::vector<std::string>* usedFiles,
    const std::vector<std::string>* sharingSlideshows, QWidget* parent)
{
    if (!usedFiles || slideshowName.empty())
        return 0;
    CDelPhysFilesDlg dialog(slideshowName, *usedFiles, sharingSlideshows, parent);
    if (RunDialog(dialog) != QDialog::Accepted)
        return 0;
    return dialog.Choice();
}

// ---------------------------------------------------------------------------

CEditDialog::CEditDialog(const std::string& text, const QRect& screenRect, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(SmallQ(text), this);
    m_edit->setObjectName(SmallId(506));
    layout->addWidget(m_edit);
    // There is no OK button, so Enter in the edit is what accepts; Escape is QDialog's own reject.
    connect(m_edit, &QLineEdit::returnPressed, this, &QDialog::accept);
    setGeometry(screenRect);
    // Everything is selected so that typing replaces the old text, while moving the cursor first
    // keeps it.
    m_edit->selectAll();
    m_edit->setFocus();
}

std::string CEditDialog::Text() const { return m_edit->text().toStdString(); }

int EditInPlace(std::string& text, const QRect& screenRect)
{
    CEditDialog dialog(text, screenRect, nullptr);
    if (RunDialog(dialog) != QDialog::Accepted)
        return 0;
    text = dialog.Text();
    return 1;
}

// ---------------------------------------------------------------------------

namespace {

    // One row ties a check box to the member of WebPlayerSettings it shows. Creating, loading and
    // reading the boxes all walk the same table, so a new switch needs a member and a row whose id
    // is not used elsewhere in the dialog.
    struct Switch {
        int id;
        const char* caption;
        bool WebPlayerSettings::*field;
    };
    constexpr Switch kSwitches[] = {
        { 846, "Show play/stop controls", &WebPlayerSettings::playStopControls },
        { 847, "Show position controls", &WebPlayerSettings::positionControls },
        { 848, "Show audio controls", &WebPlayerSettings::audioControls },
        { 849, "Show tracker", &WebPlayerSettings::tracker },
        { 850, "Show media properties", &WebPlayerSettings::mediaProperties },
        { 851, "Show status bar", &WebPlayerSettings::statusBar },
        { 852, "Show goto bar for markers", &WebPlayerSettings::gotoBar },
        { 853, "Show caption area", &WebPlayerSettings::captionArea },
        { 854, "Allow change display Size", &WebPlayerSettings::changeDisplaySize },
        { 855, "Allow context menu", &WebPlayerSettings::contextMenu },
        { 856, "Allow click to play", &WebPlayerSettings::clickToPlay },
        { 857, "Auto start playback", &WebPlayerSettings::autoStart },
        { 858, "Auto rewind when playback finished", &WebPlayerSettings::autoRewind },
        { 859, "Animation at start", &WebPlayerSettings::animationAtStart },
        { 860, "Transparent at start", &WebPlayerSettings::transparentAtStart },
    };

} // namespace

CMPlayerConfig::CMPlayerConfig(uint32_t flags, WebPlayerSettingsHolder& exporter, QWidget* parent)
    : QDialog(parent)
    , m_exporter(exporter)
{
    setWindowTitle(QStringLiteral("Slideshow Configuration"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* title = new QLineEdit(QStringLiteral("Slideshow"), this);
    title->setObjectName(SmallId(104));
    auto* page = new QLineEdit(QStringLiteral("index.htm"), this);
    page->setObjectName(SmallId(101));
    form->addRow(QStringLiteral("Title for the slideshow:"), title);
    form->addRow(QString::fromUtf8("Name of the presentation\u00B4s frame page:"), page);
    layout->addLayout(form);
    auto* grid = new QGridLayout;
    int i = 0;
    for (const Switch& s : kSwitches) {
        auto* box = new QCheckBox(QString::fromUtf8(s.caption), this);
        box->setObjectName(SmallId(s.id));
        // Fills columns of eight from top to bottom: index 7 is row 7 of column 0, and index 8, id
        // 854, starts column 1.
        grid->addWidget(box, i % 8, i / 8);
        ++i;
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMPlayerConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    WebPlayerSettings current;
    // 0 means success. On any other result the texts entered above stay, the boxes remain clear
    // and flags has no effect.
    if (m_exporter.GetWebPlayerSettings(current) == 0) {
        title->setText(SmallQ(current.title));
        page->setText(SmallQ(current.framePage));
        for (const Switch& s : kSwitches)
            static_cast<QCheckBox*>(Control(s.id))->setChecked(current.*(s.field));
        // Runs after the loop so that the flags win over the stored captionArea and gotoBar: flags
        // 0x4 checks 853 and clears 852, even if the exporter reported the goto bar as on.
        static_cast<QCheckBox*>(Control(853))->setChecked((flags & 0x4) != 0);
        static_cast<QCheckBox*>(Control(852))->setChecked((flags & 0x8) != 0);
    }
}

QWidget* CMPlayerConfig::Control(int id) const { return findChild<QWidget*>(SmallId(id)); }

void CMPlayerConfig::accept()
{
    WebPlayerSettings chosen;
    chosen.title = static_cast<QLineEdit*>(Control(104))->text().toStdString();
    chosen.framePage = static_cast<QLineEdit*>(Control(101))->text().toStdString();
    for (const Switch& s : kSwitches)
        chosen.*(s.field) = static_cast<QCheckBox*>(Control(s.id))->isChecked();
    // The exporter gets the new settings before the dialog closes; Cancel does not come here, so
    // nothing is sent then. The exporter is held by reference and must outlive the dialog.
    m_exporter.SetWebPlayerSettings(chosen);
    QDialog::accept();
}

int EditPlayerConfig(uint32_t flags, WebPlayerSettingsHolder* exporter)
{
    if (!exporter)
        return 0;
    CMPlayerConfig dialog(flags, *exporter, nullptr);
    return RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

} // namespace vistrel
