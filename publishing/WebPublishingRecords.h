#pragma once
// The records of a web publishing run: what the service's provider ini
// describes (provider, query parameters, published titles, genres), the
// files to upload, and the clip's registration data.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// Stream types of the files of a clip (one bit each; the clip flags are
/// their OR, plus kClipHasCover).
enum WebStreamType : int32_t {
    kStream28Audio = 1,
    kStream28Video = 2,
    kStream56Audio = 4,
    kStream56Video = 8,
    kStream128Audio = 16,
    kStream128Video = 32,
    kStreamCover = 0x200000,
};
/// Clip flag of a clip that has a cover picture.
constexpr int32_t kClipHasCover = 0x80;
/// Bandwidth selection bits of the wizard.
constexpr int32_t kBandwidth28 = 1;
constexpr int32_t kBandwidth56 = 2;
constexpr int32_t kBandwidth128 = 4;
/// Added to the bandwidth selection in the stream kind of a clip with video.
constexpr int32_t kStreamKindVideo = 16;

/// The file name suffix of a stream type ("_28A.asf" ... "_cover.jpg");
/// empty for any other value.
const char* WebStreamSuffix(int32_t type);

/// Query value types of the provider's parameters.
enum QueryValueType : int32_t {
    kQueryLastName = 1,
    kQueryFirstName = 2,
    kQueryWebAddress = 3,
    kQueryStreamKind = 4,
    kQueryGenreName = 5,
    kQueryAuthorId = 6,
    kQueryEmail = 7,
    kQueryZero = 8,
    kQueryClipId = 9,
    kQueryTitle = 10,
    kQueryRegistrationValue = 11,
    kQueryTotalBytes = 12,
    kQueryLanguage = 13,
    kQueryProductId = 14,
    kQueryComment = 15,
    kQueryPublishEmail = 16,
    kQueryLyrics = 19,
    kQueryClipFlags = 20,
    kQueryMainGenre = 21,
    kQuerySubGenre = 22,
    kQueryVersion = 23,
};

/// One query parameter of a provider script: its name (PName) and the
/// value type (PValue, default 8).
struct ProviderParam {
    std::string name;
    int32_t valueType = kQueryZero;
};

/// One provider description read from the provider ini.
struct ProviderInfo {
    std::string webAddress; ///< WWW
    std::vector<ProviderParam> registerParams; ///< "Orvel Forum.n", count Params
    std::vector<ProviderParam> viewerParams; ///< "Viewer.n", count ViewerParams
    std::vector<ProviderParam> deleteParams; ///< "Delete.n", count DeleteParams
    std::vector<ProviderParam> customerParams; ///< "RegCustomer.n", count RegCustomerParams
    int32_t titleCount = 0; ///< TitleCount
    int32_t freeSpace = 0; ///< LeftSpace in bytes; negative: no space check
    std::string ftpServer; ///< FTP ("host", "host:port" or "ftp://host[:port]")
    std::string ftpUser; ///< decoded PWD
    std::string ftpPassword; ///< decoded USR
    std::string registerScript; ///< RegSkript
    std::string viewerScript; ///< ViewerSkript
    std::string deleteScript; ///< DeleteSkript
    std::string customerScript; ///< RegCustomerSkript
    std::string successCode; ///< SuccessCode
};

/// A clip the user published earlier ("Title.n").
struct PublishedTitle {
    std::string name; ///< key "10"
    std::string clipId; ///< key "9"
    std::string uploadDate; ///< key "17"
    int32_t kind = 0; ///< key "4": bandwidth bits, 16 or more: video
    int32_t size = 0; ///< key "12": bytes
    int32_t vote = -1; ///< key "18"
};

/// A genre the service offers ("Style.n").
struct GenreStyle {
    std::string name; ///< Name; "#" separates a sub genre
    int32_t mainId = -1; ///< MainID
    int32_t subId = -1; ///< SubID
};

/// A file to upload.
struct UploadFile {
    std::string localPath;
    std::string remoteName;
    int32_t type = 0; ///< WebStreamType
};

/// The clip's registration data, handed from the wizard to the publisher.
struct ClipRegistration {
    std::string lastName;
    std::string firstName;
    int32_t streamKind = 0;
    int32_t clipFlags = 0;
    int32_t mainGenreId = -1;
    int32_t subGenreId = -1;
    std::string genreName;
    std::string email;
    std::string title;
    std::string comment;
    std::string lyrics;
    int32_t registrationValue = 0;
    bool publishEmail = false;
};

} // namespace vistrel
