#pragma once
// What the upload wizard's pages share: the user's and the clip's data and
// the choices of the run. Owned by whoever starts the wizard.

#include <cstdint>
#include <string>

namespace vistrel {

struct UploadInfo {
    std::string firstName;
    std::string lastName;
    std::string email;
    std::string title;
    std::string comment;
    std::string genreName;
    /// Folder of the produced files and of the provider ini (ends with "/"
    /// once production has run).
    std::string workingFolder;
    std::string lyrics;
    int32_t clipFlags = 0; ///< OR of the stream types produced, plus 0x80 with a cover
    int32_t mainGenreId = -1;
    int32_t subGenreId = -1;
    int32_t bandwidths = 0; ///< bits 1 = 28.8 kbit/s, 2 = 56 kbit/s, 4 = dual ISDN or DSL
    int32_t registrationValue = 0; ///< not touched by the pages
    bool onlyAudio = false;
    bool showPreview = false;
    bool publishEmail = false;
};

} // namespace vistrel
