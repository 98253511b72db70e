/*
 * Gathers what the public will see of a clip and, on Finish, sends it off. Activation asks the
 * publisher for its genres and cover size; the list entries keep the index of their genre, which
 * validatePage() uses to look the genre up again. A chosen cover is checked at once and only its
 * path is kept until Finish. The record is filled first, then copied into a ClipRegistration for
 * PublishWebClip(), so the names, e-mail address and bandwidths must already be in it from before.
 */
#include "publishing/ui/UpwizSongPP.h"

#include "engine/core/Messages.h"
#include "engine/projects/Projects.h"
#include "imaging/PackedDIB.h"
#include "imaging/PictureDecoding.h"
#include "imaging/PictureProjects.h"
#include "platform/ui/Requesters.h"
#include "publishing/UploadInfo.h"
#include "publishing/WebProduction.h"
#include "publishing/WebPublisher.h"
#include "resources/StringTable.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

    /// The list entry's data: the genre's place in the publisher's list.
    constexpr int kGenreRole = Qt::UserRole;

} // namespace

// Works on the name as the provider gives it: "#Swing" becomes four blanks and "-Swing". The
// result is for display only; sending starts again from the provider's name.
std::string GenreListName(const std::string& genre)
{
    std::string shown;
    for (char c : genre) {
        if (c == '#')
            shown += "    -";
        else
            shown += c;
    }
    return shown;
}

// "#Hip-Hop" becomes "HipHop" and "Drum & Bass" becomes "Drum&Bass". Other characters, and upper
// and lower case, stay as they are.
std::string GenreSendName(const std::string& genre)
{
    std::string sent;
    for (char c : genre)
        if (c != ' ' && c != '-' && c != '#')
            sent += c;
    return sent;
}

CoverCheck CheckCoverPicture(const std::string& path, int32_t width, int32_t height)
{
    // A picture project is made only to decode the file and measure it. It is taken down again
    // right away, its pictures before the project itself, so no pointer to the picture may be kept
    // past that.
    ProjektInfo* project = CreatePictureProject(path, nullptr, 0);
    bool rightSize = false;
    if (project) {
        const PackedDIB* picture = GetProjectPicture(project);
        rightSize = picture && DIBWidth(picture) == width && DIBHeight(picture) == height;
        ReleaseProjektPictures(project);
        DeleteProjekt(project);
    }
    // Tested before the file length, so a picture that has the wrong size and is also too long is
    // reported as WrongFormat.
    if (!rightSize)
        return CoverCheck::WrongFormat;
    std::error_code ec;
    uintmax_t const bytes = std::filesystem::file_size(path, ec);
    // On failure file_size() returns the largest possible number, which would pass for TooBig if
    // the error were not tested first.
    if (ec)
        return CoverCheck::WrongFormat;
    // The limit itself is refused: 51199 bytes are accepted, 51200 are too many.
    return bytes < uintmax_t(kCoverFileLimit) ? CoverCheck::Accepted : CoverCheck::TooBig;
}

CUpwizSongPP::CUpwizSongPP(QWidget* parent)
    : CUpWizardPage(kUpwizSongTemplate, QStringLiteral("Clip information (step 4 of 4)"), parent)
    , m_title(new QLineEdit(this))
    , m_comment(new QLineEdit(this))
    , m_genres(new QListWidget(this))
    , m_addPicture(new QCheckBox(QStringLiteral("Add picture"), this))
    , m_choose(new QPushButton(QStringLiteral("Choose..."), this))
    , m_pictureName(new QLabel(this))
    , m_pictureHint(new QLabel(this))
    , m_lyrics(new QTextEdit(this))
{
    m_title->setObjectName(QString::number(kSongTitle));
    m_title->setMaxLength(kSongTitleLength);
    m_comment->setObjectName(QString::number(kSongComment));
    m_comment->setMaxLength(kSongCommentLength);
    m_genres->setObjectName(QString::number(kSongGenres));
    // The list sorts by the shown text, so a row number says nothing about the place in the
    // publisher's list. That is why each entry carries its index.
    m_genres->setSortingEnabled(true);
    m_addPicture->setObjectName(QString::number(kSongAddPicture));
    m_choose->setObjectName(QString::number(kSongChoosePicture));
    // Keeps Enter in a text field from opening the file dialog.
    m_choose->setAutoDefault(false);
    m_pictureName->setObjectName(QString::number(kSongPictureName));
    m_pictureHint->setObjectName(QString::number(kSongPictureHint));
    m_lyrics->setObjectName(QString::number(kSongLyrics));
    m_lyrics->setAcceptRichText(false);

    auto* explanation = new QLabel(
        QStringLiteral("Finally some information about the clip is needed. This is what visitors of the Web "
                       "Publishing Area can see in the internet. So please type in these information carefully."),
        this);
    explanation->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Title:"), m_title);
    form->addRow(QStringLiteral("Comment:"), m_comment);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Genre:"), this), 0, 0);
    grid->addWidget(m_genres, 1, 0, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cover picture:"), this), 0, 1, 1, 2);
    grid->addWidget(m_addPicture, 1, 1);
    grid->addWidget(m_choose, 1, 2);
    grid->addWidget(m_pictureName, 2, 1, 1, 2);
    grid->addWidget(m_pictureHint, 3, 1, 1, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addLayout(grid, 1);
    layout->addWidget(new QLabel(QStringLiteral("Song lyrics:"), this));
    layout->addWidget(m_lyrics, 1);

    connect(m_addPicture, &QCheckBox::clicked, this, &CUpwizSongPP::OnAddPicture);
    connect(m_choose, &QPushButton::clicked, this, &CUpwizSongPP::OnChoosePicture);
    connect(m_lyrics, &QTextEdit::textChanged, this, [this] {
        // The lyrics are cut at their limit, as typed or pasted.
        QString const text = m_lyrics->toPlainText();
        if (text.size() > kSongLyricsLength) {
            // setPlainText() would send textChanged again and re-enter this handler. It also puts
            // the cursor at the start, so the cursor is moved to the end for typing to go on
            // there.
            QSignalBlocker const quiet(m_lyrics);
            m_lyrics->setPlainText(text.left(kSongLyricsLength));
            m_lyrics->moveCursor(QTextCursor::End);
        }
    });
}

void CUpwizSongPP::OnSetActive()
{
    FillGenreList();
    // These values hold when there is no publisher to ask. OnChoosePicture() starts from the same
    // pair, so the hint and the check agree; change both together.
    int32_t width = 160;
    int32_t height = 120;
    if (m_publisher)
        m_publisher->GetCoverSize(width, height);
    m_pictureHint->setText(QStringLiteral("(JPEG, %1x%2)").arg(width).arg(height));
    m_choose->setEnabled(false);
    if (m_info) {
        m_title->setText(QString::fromStdString(m_info->title));
        m_comment->setText(QString::fromStdString(m_info->comment));
    }
}

void CUpwizSongPP::FillGenreList()
{
    // Each round clears the list and reads the configuration anew. The loop ends with a filled
    // list, or when the user gives an answer other than the first one.
    for (;;) {
        m_genres->clear();
        // The order matters: both pointers are tested before use, and Genres() is looked at only
        // after a successful read. A configuration without genres is treated like a failed read.
        if (m_publisher && m_info && m_publisher->ReadProviderIni(m_info->workingFolder) == 1
            && !m_publisher->Genres().empty()) {
            const auto& genres = m_publisher->Genres();
            for (size_t i = 0; i < genres.size(); ++i) {
                auto* item = new QListWidgetItem(QString::fromStdString(GenreListName(genres[i]->name)));
                // The index is stored before the entry joins the sorted list, where its row may
                // differ from i.
                item->setData(kGenreRole, int(i));
                m_genres->addItem(item);
            }
            // Back stays offered, so that the bandwidths can be chosen
            // again (the streams are then made anew).
            SetWizardButtons(kWizardBack | kWizardFinish);
            m_genres->setCurrentRow(0);
            return;
        }
        // Taken away before the question is shown, and they stay away if the user gives up; only a
        // later successful read offers them again.
        SetWizardButtons(0);
        // This entry gets no kGenreRole data, which is how validatePage() tells the message from a
        // genre.
        m_genres->addItem(QString::fromStdString(res::StringOrError(37)));
        m_genres->setCurrentRow(0);
        int const answer = ui::ShowChoice(
            res::StringOrError(38), std::string(), { res::StringOrError(39), res::StringOrError(1948) }, 0);
        // 0 is the first of the two answers, Retry, and leads into another round.
        if (answer != 0)
            return;
    }
}

void CUpwizSongPP::OnAddPicture()
{
    if (m_addPicture->isChecked()) {
        m_choose->setEnabled(true);
        // "/pics/cover.jpg" is shown as "cover.jpg". Without a separator find_last_of() gives
        // npos, and npos + 1 wraps to 0, so the whole name is shown, or nothing while no picture
        // is chosen.
        m_pictureName->setText(QString::fromStdString(m_picturePath.substr(m_picturePath.find_last_of("/\\") + 1)));
    } else {
        m_choose->setEnabled(false);
        // Only the label is emptied. m_picturePath stays, so ticking the box again brings the same
        // picture back.
        m_pictureName->clear();
    }
}

void CUpwizSongPP::OnChoosePicture()
{
    ui::FileDialogRequest request;
    request.title = res::StringOrError(327);
    request.filter = res::StringOrError(186);
    request.folder = m_info ? m_info->workingFolder : std::string();
    request.open = true;
    request.flags = ui::OFN_FILEMUSTEXIST;
    if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
        return;
    std::string const path = request.chosenPaths.front();
    int32_t width = 160;
    int32_t height = 120;
    if (m_publisher)
        m_publisher->GetCoverSize(width, height);
    // Only an accepted file replaces m_picturePath; after a refusal the earlier choice still
    // stands.
    switch (CheckCoverPicture(path, width, height)) {
    case CoverCheck::Accepted:
        m_picturePath = path;
        // Called directly to show the new name, since no click on the box has taken place.
        OnAddPicture();
        return;
    case CoverCheck::TooBig:
        MessageBoxText(res::StringOrError(42).c_str());
        return;
    case CoverCheck::WrongFormat:
        MessageBoxText(res::StringOrError(41).c_str());
        return;
    }
}

bool CUpwizSongPP::validatePage()
{
    // With no record or no publisher there is nothing to send, and the page lets the wizard close.
    if (!m_info || !m_publisher)
        return true;
    UploadInfo& info = *m_info;
    info.title = m_title->text().toStdString();
    info.lyrics = m_lyrics->toPlainText().toStdString();
    info.comment = m_comment->text().toStdString();
    // Passes over both an empty selection and the message entry from FillGenreList(); the genre
    // already in the record then stays.
    if (QListWidgetItem* item = m_genres->currentItem(); item && item->data(kGenreRole).isValid()) {
        int const index = item->data(kGenreRole).toInt();
        const auto& genres = m_publisher->Genres();
        // The index dates from when the list was filled, so it is checked against the publisher's
        // present list before use.
        if (index >= 0 && size_t(index) < genres.size()) {
            info.genreName = GenreSendName(genres[size_t(index)]->name);
            info.mainGenreId = genres[size_t(index)]->mainId;
            info.subGenreId = genres[size_t(index)]->subId;
        }
    }
    // Both are needed: a path can remain from an earlier choice after the box was unticked, and a
    // ticked box may have no picture yet.
    if (m_addPicture->isChecked() && !m_picturePath.empty()) {
        // Must come before clipFlags is copied into the registration below, or the registration
        // would not mention the cover.
        info.clipFlags |= kClipHasCover;
        m_publisher->AddFile(kStreamCover, m_picturePath);
    }
    ClipRegistration registration;
    registration.lastName = info.lastName;
    registration.firstName = info.firstName;
    // The bandwidth bits plus a mark for video, which is left out for audio only. The sum equals a
    // bitwise "or" only while the video value shares no bit with the bandwidths.
    registration.streamKind = info.bandwidths + (info.onlyAudio ? 0 : kStreamKindVideo);
    registration.clipFlags = info.clipFlags;
    registration.mainGenreId = info.mainGenreId;
    registration.subGenreId = info.subGenreId;
    registration.genreName = info.genreName;
    registration.email = info.email;
    registration.title = info.title;
    registration.comment = info.comment;
    registration.lyrics = info.lyrics;
    registration.registrationValue = info.registrationValue;
    registration.publishEmail = info.publishEmail;
    PublishWebClip(*m_publisher, registration);
    return true;
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_UpwizSongPP.cpp"
