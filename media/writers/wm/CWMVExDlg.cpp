/*
 * Builds the Windows Media export dialog in code, fills it from the stored settings and saves them
 * again on OK. Its controls are found by object name, the decimal text of a numeric id, so
 * creation and lookup must use the same ids. The constructor loads the settings, fills the
 * controls and only then connects the signals that react to the user. On OK, accept copies the
 * controls into m_clip and m_options and saves. RunWindowsMediaExportDialog wraps all this in one
 * call and passes the results to an exporter.
 */
#include "media/writers/wm/CWMVExDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "media/writers/wm/pages/CWVXConfig.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // Turns an id into an object name, so 120 becomes "120". Naming and lookup both go through
    // here.
    QString WmvId(int id) { return QString::number(id); }
    QString Q(const std::string& text) { return QString::fromStdString(text); }

    // The defaults of the clip's texts.
    constexpr const char* kDefaultAuthor = "ORVEL";
    constexpr const char* kDefaultCopyright = "(c) ORVEL";
    constexpr const char* kDefaultDescription = "ORVEL Kinorel clip";

    // The casts here and in Box are unchecked: the widget must exist and be of the expected kind.
    std::string Text(QWidget* w) { return static_cast<QLineEdit*>(w)->text().toStdString(); }
    QCheckBox* Box(QWidget* w) { return static_cast<QCheckBox*>(w); }

} // namespace

// Bit 1 of flags makes the HTML slideshow box available, and bit 2 ticks the marker box.
CWMVExDlg::CWMVExDlg(uint32_t flags, const std::string& title, QWidget* parent)
    : CMyBeautyDialog(kWindowsMediaExportTemplate, parent)
    , m_flags(flags)
{
    setWindowTitle(QStringLiteral("Windows Media Export Settings"));
    ApplySkinnedDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Please choose a profile for the Windows Media file:"), this));
    auto* list = new QListWidget(this);
    list->setObjectName(WmvId(kWmProfileList));
    list->setMinimumHeight(150);
    layout->addWidget(list);

    auto* form = new QFormLayout;
    auto edit = [&](int id, const char* label) {
        auto* e = new QLineEdit(this);
        e->setObjectName(WmvId(id));
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    QLineEdit* titleEdit = edit(kWmTitle, "Title:");
    QLineEdit* authorEdit = edit(kWmAuthor, "Author:");
    QLineEdit* descriptionEdit = edit(kWmDescription, "Description:");
    QLineEdit* copyrightEdit = edit(kWmCopyright, "Copyright:");
    layout->addLayout(form);

    // The hidden switches and buttons: their values pass through.
    auto hidden = [&](QWidget* w, int id) {
        // A hidden widget remains a child of the dialog, so Control still finds it and
        // StoreOptions still reads its value.
        w->setObjectName(WmvId(id));
        w->setVisible(false);
        layout->addWidget(w);
    };
    hidden(new QCheckBox(QStringLiteral("generate WVX file"), this), kWmGeneratePlaylist);
    hidden(new QCheckBox(QStringLiteral("local WVX"), this), kWmLocalPlaylist);
    hidden(new QCheckBox(QStringLiteral("Integrate markers"), this), kWmIntegrateMarkers);
    hidden(new QCheckBox(QStringLiteral("HTML slideshow"), this), kWmHtmlSlideshow);
    auto* playlistConfig = new QPushButton(QStringLiteral("WVX config..."), this);
    auto* htmlConfig = new QPushButton(QStringLiteral("HTML config..."), this);
    hidden(playlistConfig, kWmPlaylistConfig);
    hidden(htmlConfig, kWmHtmlConfig);
    hidden(new QPushButton(QStringLiteral("Konfigurieren..."), this), kWmConfigure);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWMVExDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Initialisation from the stored settings.
    LoadWindowsMediaExportSettings();
    titleEdit->setText(Q(title));
    authorEdit->setText(Q(m_clip.author.empty() ? kDefaultAuthor : m_clip.author));
    copyrightEdit->setText(Q(m_clip.copyright.empty() ? kDefaultCopyright : m_clip.copyright));
    descriptionEdit->setText(QString::fromUtf8(kDefaultDescription));
    Box(Control(kWmGeneratePlaylist))->setChecked(m_options.webPlaylist != 0);
    Box(Control(kWmLocalPlaylist))->setChecked(m_options.localPlaylist != 0);
    // Set from the caller's flags, not from the stored option.
    Box(Control(kWmIntegrateMarkers))->setChecked((flags & 2) != 0);
    // Without bit 1 the box stays unticked and disabled, so StoreOptions records 0 for it.
    if (flags & 1)
        Box(Control(kWmHtmlSlideshow))->setChecked(m_options.htmlSlideshow != 0);
    else
        Control(kWmHtmlSlideshow)->setEnabled(false);
    for (int32_t i = 0; i < GetProfileCount(); ++i) {
        std::string name;
        if (GetProfileName(i, &name) == win::S_OK) {
            auto* item = new QListWidgetItem(Q(name), list);
            // The profile's index is kept with the item because a profile without a readable name
            // is left out, which shifts the rows: if profile 1 is skipped, profile 2 stands in row
            // 1.
            item->setData(Qt::UserRole, i);
        }
    }
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(Qt::UserRole).toInt() == m_options.activeProfile) {
            list->setCurrentRow(row);
            // Called directly, since the list's signal is not connected yet. A stored index of -1
            // matches no item and selects nothing here.
            SelectProfile(m_options.activeProfile);
        }
    connect(list, &QListWidget::currentRowChanged, this, [this, list](int row) {
        // The row is -1 when the list has no current item, and item would then return null.
        if (row >= 0)
            SelectProfile(list->item(row)->data(Qt::UserRole).toInt());
    });
    // clicked comes only from the user, not from setChecked, so the constructor calls
    // UpdateButtons itself below.
    for (int id : { int(kWmGeneratePlaylist), int(kWmLocalPlaylist), int(kWmHtmlSlideshow) })
        connect(Box(Control(id)), &QCheckBox::clicked, this, [this] { UpdateButtons(); });
    connect(playlistConfig, &QPushButton::clicked, this, [this] { OnPlaylistConfig(); });
    connect(htmlConfig, &QPushButton::clicked, this, [this] { OnHtmlConfig(); });
    UpdateButtons();
    resize(460, sizeHint().height());
}

// Gives null for an id no widget carries. The callers use the result unchecked, so each id they
// ask for must be created in the constructor.
QWidget* CWMVExDlg::Control(int id) const { return findChild<QWidget*>(WmvId(id)); }

// Each configuration button follows its switches: the playlist button needs at least one of the
// two playlist boxes ticked, the HTML button the slideshow box.
void CWMVExDlg::UpdateButtons()
{
    Control(kWmPlaylistConfig)
        ->setEnabled(Box(Control(kWmGeneratePlaylist))->isChecked() || Box(Control(kWmLocalPlaylist))->isChecked());
    Control(kWmIntegrateMarkers)->setEnabled(Box(Control(kWmIntegrateMarkers))->isChecked());
    Control(kWmHtmlConfig)->setEnabled(Box(Control(kWmHtmlSlideshow))->isChecked());
}

// Copies the boxes into m_options as 1 or 0 and the profile's index from the current item, or -1
// when none is chosen. It changes memory only; accept does the saving.
void CWMVExDlg::StoreOptions()
{
    auto* list = static_cast<QListWidget*>(Control(kWmProfileList));
    QListWidgetItem* current = list->currentItem();
    m_options.integrateMarkers = Box(Control(kWmIntegrateMarkers))->isChecked() ? 1 : 0;
    m_options.localPlaylist = Box(Control(kWmLocalPlaylist))->isChecked() ? 1 : 0;
    m_options.webPlaylist = Box(Control(kWmGeneratePlaylist))->isChecked() ? 1 : 0;
    m_options.htmlSlideshow = Box(Control(kWmHtmlSlideshow))->isChecked() ? 1 : 0;
    m_options.activeProfile = current ? current->data(Qt::UserRole).toInt() : -1;
}

void CWMVExDlg::OnPlaylistConfig()
{
    // Brings m_options up to date with the boxes before the editor opens on this dialog.
    StoreOptions();
    EditPlaylistSettings(*this);
}

void CWMVExDlg::OnHtmlConfig() { EditPlayerConfig(m_flags, this); }

// Runs for OK only; Cancel goes to reject and skips the storing and saving here. The settings are
// saved before the base class ends the dialog.
void CWMVExDlg::accept()
{
    m_clip.title = Text(Control(kWmTitle));
    m_clip.description = Text(Control(kWmDescription));
    m_clip.copyright = Text(Control(kWmCopyright));
    m_clip.author = Text(Control(kWmAuthor));
    StoreOptions();
    SaveWindowsMediaExportSettings();
    QDialog::accept();
}

// Runs the dialog with no flags and no title, so the slideshow box is disabled and the marker box
// starts unticked. The result is empty when the user cancels or no profile can be fetched.
std::optional<WMProfile> RunWindowsMediaExportDialog(CBaseWMVExport& exporter, ProjektInfo*)
{
    CWMVExDlg dialog(0, std::string(), nullptr);
    if (RunDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    PlaylistSettings playlist;
    ClipAttributes clip;
    WindowsMediaExportOptions options;
    WebPlayerSettings player;
    dialog.GetPlaylistSettings(&playlist);
    dialog.GetClipAttributes(&clip);
    dialog.GetExportOptions(&options);
    dialog.GetWebPlayerSettings(player);
    exporter.SetPlaylistSettings(&playlist);
    exporter.SetClipAttributes(&clip);
    exporter.SetExportOptions(&options);
    exporter.SetWebPlayerSettings(player);
    WMProfile profile;
    // The exporter already has the other settings when this fails; only the profile is missing
    // from the answer.
    if (dialog.GetSelectedProfile(&profile) != win::S_OK)
        return std::nullopt;
    return profile;
}

} // namespace vistrel
