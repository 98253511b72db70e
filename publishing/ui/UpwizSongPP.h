#pragma once
// Page 4 of the upload wizard ("Clip information (step 4 of 4)", template
// 2167): what visitors of the service see of the clip: title (20
// characters), comment (100), genre, an optional cover picture and the
// song lyrics (8096). Coming up, the page asks the service for its
// configuration and lists its genres, offering Back and Finish; without an
// answer it offers Retry and Cancel and no wizard button. A cover must be a picture of exactly the service's
// cover size, in a file under 51200 bytes. Finish uploads the files and,
// when they all went up, registers the user and the clip; the wizard closes
// whatever the outcome (failures are reported on the way).
//
// Thread: the user-interface thread.

#include "publishing/ui/UpWizardPageBase.h"

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace vistrel {

constexpr int kUpwizSongTemplate = 2167;

enum UpwizSongControl : int {
    kSongTitle = 914,
    kSongComment = 916,
    kSongGenres = 112,
    kSongAddPicture = 1046,
    kSongChoosePicture = 113,
    kSongPictureName = 1047,
    kSongPictureHint = 1052,
    kSongLyrics = 1050,
};

/// Limits of the texts.
constexpr int kSongTitleLength = 20;
constexpr int kSongCommentLength = 100;
constexpr int kSongLyricsLength = 8096;
/// A cover file must be smaller than this.
constexpr int64_t kCoverFileLimit = 51200;

/// How a genre is listed: every "#" shown as four blanks and a dash.
std::string GenreListName(const std::string& genre);
/// How a genre is sent: without blanks, "-" and "#".
std::string GenreSendName(const std::string& genre);

/// Why a cover picture was refused.
enum class CoverCheck { Accepted, WrongFormat, TooBig };
/// Whether the file at `path` can be the cover: a picture that loads,
/// exactly `width` x `height`, in a file under kCoverFileLimit bytes.
CoverCheck CheckCoverPicture(const std::string& path, int32_t width, int32_t height);

class CUpwizSongPP final : public CUpWizardPage {
    Q_OBJECT
public:
    explicit CUpwizSongPP(QWidget* parent = nullptr);

    void OnSetActive() override;
    /// The genres of a fresh provider ini, or the connection error with
    /// Retry and Cancel.
    void FillGenreList();
    void OnAddPicture();
    void OnChoosePicture();
    /// Finish: upload and registration.
    bool validatePage() override;
    const std::string& PicturePath() const { return m_picturePath; }

private:
    QLineEdit* m_title;
    QLineEdit* m_comment;
    QListWidget* m_genres;
    QCheckBox* m_addPicture;
    QPushButton* m_choose;
    QLabel* m_pictureName;
    QLabel* m_pictureHint;
    QTextEdit* m_lyrics;
    std::string m_picturePath;
};

} // namespace vistrel
