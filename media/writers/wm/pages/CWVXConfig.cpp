/*
 * Shows the playlist record of the settings object in a form and writes it back on OK. The
 * constructor copies the record into edit fields, with default texts for some empty ones, and the
 * user then changes only the fields. A table ties most fields to their control ids, so that
 * building the form and reading it back walk the same rows; the media location and the banner
 * abstract are handled beside it. Controls are found again by their object name, which is the id
 * written as a number. Cancel leaves the settings object as it was.
 */
#include "media/writers/wm/pages/CWVXConfig.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "media/writers/wm/WindowsMediaExportSettings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // The object name of a control, for example "832" for the show's title. The constructor sets
    // it and Control() searches for it, so both must go through this function.
    QString Id(int id) { return QString::number(id); }
    QString Q(const std::string& text) { return QString::fromStdString(text); }

    // The defaults of the show's texts where the settings give none.
    constexpr const char* kDefaultShowText = "ORVEL Kinorel clip";
    constexpr const char* kDefaultShowAuthor = "ORVEL";
    constexpr const char* kDefaultShowCopyright = "(c) ORVEL";
    constexpr const char* kDefaultMoreInfo = "http://www.orvel.example/";

    // The pointer to member lets one loop read or write any of the texts without a case for each.
    struct Field {
        int id;
        const char* label;
        std::string PlaylistSettings::*field;
        bool show; ///< in the "Show" group, else "Banner"
    };
    // The order of the rows is the order of the fields from top to bottom within their group. A
    // row added here is shown and stored with no further code.
    const Field kFields[] = {
        { kWvxShowTitle, "Title of the show", &PlaylistSettings::showTitle, true },
        { kWvxShowAbstract, "Abstract of the show", &PlaylistSettings::showAbstract, true },
        { kWvxShowAuthor, "Author of the show", &PlaylistSettings::showAuthor, true },
        { kWvxShowCopyright, "Show copyright", &PlaylistSettings::showCopyright, true },
        { kWvxMoreInfo, "URL for more Info on the show (e.g. http://www.example.com/show.htm)",
            &PlaylistSettings::moreInfo, true },
        { kWvxLogo,
            "URL of a Logo Graphic (e.g. http://www.example.com/logo.gif)\nMaybe .bmp, .jpg or .gif file with "
            "dimensions 80x32 Pixels",
            &PlaylistSettings::logoGraphic, true },
        { kWvxBannerGraphic,
            "URL of a Banner Graphic (e.g. http://www.example.com/banner.gif)\nMaybe .bmp, .jpg or .gif file with "
            "dimensions 194x32 Pixels",
            &PlaylistSettings::bannerGraphic, false },
        { kWvxBannerLink, "URL for the Banner to link to (e.g. http://www.example.com/)", &PlaylistSettings::bannerLink,
            false },
    };

    // A null widget fails both casts and gives an empty text, so an id without a control reads as
    // an absent setting.
    QString TextOf(QWidget* w)
    {
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            return text->toPlainText();
        return {};
    }

} // namespace

CWVXConfig::CWVXConfig(CBaseWMVExport& settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setWindowTitle(QStringLiteral("WVX Configuration"));
    ApplyPlainDialogLook(*this);
    PlaylistSettings current;
    m_settings.GetPlaylistSettings(&current);
    WindowsMediaExportOptions options;
    m_settings.GetExportOptions(&options);

    auto* layout = new QVBoxLayout(this);
    auto* locationLabel = new QLabel(
        QStringLiteral("Location of the Windows Media file (e.g. http://www.example.com/media/)"), this);
    locationLabel->setObjectName(Id(kWvxMediaLocationLabel));
    auto* location = new QLineEdit(Q(current.mediaLocation), this);
    location->setObjectName(Id(kWvxMediaLocation));
    layout->addWidget(locationLabel);
    layout->addWidget(location);
    // The field is only greyed out: accept() still reads it, so a stored location survives while
    // the web playlist is switched off.
    if (!options.webPlaylist) {
        locationLabel->setEnabled(false);
        location->setEnabled(false);
    }

    auto* show = new QGroupBox(QStringLiteral("Show"), this);
    auto* banner = new QGroupBox(QStringLiteral("Banner"), this);
    auto* showColumn = new QVBoxLayout(show);
    auto* bannerColumn = new QVBoxLayout(banner);
    // The show's texts keep their defaults where the settings give none;
    // the addresses and the banner start from the settings.
    PlaylistSettings shown = current;
    // The defaults go into a copy for display, yet OK stores whatever the fields show, so an
    // untouched default becomes a real setting. A title the user clears is stored empty, and the
    // default appears again the next time the dialog opens.
    if (shown.showTitle.empty())
        shown.showTitle = kDefaultShowText;
    if (shown.showAbstract.empty())
        shown.showAbstract = kDefaultShowText;
    if (shown.showAuthor.empty())
        shown.showAuthor = kDefaultShowAuthor;
    if (shown.showCopyright.empty())
        shown.showCopyright = kDefaultShowCopyright;
    if (shown.moreInfo.empty())
        shown.moreInfo = kDefaultMoreInfo;
    // Adding a field to a column hands it over to that column's group box, so it is no longer a
    // direct child of the dialog.
    for (const Field& f : kFields) {
        QVBoxLayout* column = f.show ? showColumn : bannerColumn;
        column->addWidget(new QLabel(QString::fromUtf8(f.label), this));
        auto* edit = new QLineEdit(Q(shown.*(f.field)), this);
        edit->setObjectName(Id(f.id));
        column->addWidget(edit);
    }
    bannerColumn->addWidget(new QLabel(QStringLiteral("Abstract for the Banner"), this));
    auto* abstract = new QPlainTextEdit(Q(current.bannerAbstract), this);
    abstract->setObjectName(Id(kWvxBannerAbstract));
    abstract->setFixedHeight(64);
    bannerColumn->addWidget(abstract);
    bannerColumn->addStretch();
    auto* groups = new QHBoxLayout;
    groups->addWidget(show);
    groups->addWidget(banner);
    layout->addLayout(groups);
    auto* note = new QLabel(QString::fromUtf8(
        "Information and Links provided here will be shown in the Microsoft Windows Media Player while playing the "
        "exported file.\n\nThe most important setting for web presentations is the URL of the media file\u00B4s "
        "path on top of the page."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWVXConfig::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Comes after the last widget is added, because the height is taken from the finished layout.
    resize(640, sizeHint().height());
}

// The search goes down through the group boxes, where most of the fields live. Null for an id that
// no control carries.
QWidget* CWVXConfig::Control(int id) const { return findChild<QWidget*>(Id(id)); }

void CWVXConfig::accept()
{
    // Starts from an empty record and fills all ten texts, so nothing of the old settings remains.
    // Addresses are stored as typed; WritePlaylist later leaves out those that are not web
    // addresses.
    PlaylistSettings chosen;
    for (const Field& f : kFields)
        chosen.*(f.field) = TextOf(Control(f.id)).toStdString();
    chosen.mediaLocation = TextOf(Control(kWvxMediaLocation)).toStdString();
    chosen.bannerAbstract = TextOf(Control(kWvxBannerAbstract)).toStdString();
    // Stored before the dialog closes, so a caller that sees the accepted result already finds the
    // new record in the settings object.
    m_settings.SetPlaylistSettings(&chosen);
    QDialog::accept();
}

int EditPlaylistSettings(CBaseWMVExport& settings)
{
    CWVXConfig dialog(settings);
    // Closing the dialog in any way other than OK counts as 0.
    return RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
}

} // namespace vistrel
