#pragma once
// One web publishing run: the identifiers the program sends to the web
// publishing service, the service's configuration (the provider ini, asked
// for before each upload), the produced stream files, their FTP upload and
// the registration of the user and the clip with the provider's scripts.
//
// Every address of the service is a setting (WebPublishingSettings.h) or
// comes from the provider ini; every value that goes into a query is
// percent-encoded. Requests and uploads block the calling thread; their
// stages, progress and messages go to the progress callback.
//
// Thread: the user-interface thread.

#include "media/interfaces/ExportInterfaces.h"
#include "publishing/WebPublishingRecords.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// The product id sent to the service.
constexpr const char* kWebProductId = "Kinorel";

class WebPublisher {
public:
    WebPublisher();
    ~WebPublisher();
    WebPublisher(const WebPublisher&) = delete;
    WebPublisher& operator=(const WebPublisher&) = delete;

    /// Status texts, progress, cancel and messages of every request (may
    /// be null; not owned).
    void SetProgressCallback(IOVUserInterfaceCallback* callback) { m_callback = callback; }
    IOVUserInterfaceCallback* ProgressCallback() const { return m_callback; }

    // Identifiers.
    /// The machine's author id as 32 hex digits: the GUID kept in the
    /// program's ini file, made and stored on first use; empty when it
    /// cannot be stored, or when the stored entry is empty.
    static std::string GetAuthorId();
    /// A fresh GUID as 32 hex digits.
    static std::string NewClipId();
    /// Author id and a new clip id; at the start of production.
    void SetIds();
    const std::string& GetClipId() const { return m_clipId; }
    const std::string& AuthorId() const { return m_authorId; }

    // Configuration.
    /// The configuration address: the host setting, the configuration
    /// script, the author id, the language code and the product id.
    std::string BuildConfigUrl() const;
    /// Asks the configuration script for the provider ini and saves the
    /// answer under `path` (owner-only). 1 when saved; 0 on any failure,
    /// which is reported (status other than 200: message 2472).
    int RequestProviderIni(const std::string& path);
    /// Writes `response` into `path`: 0, E_POINTER for a missing response
    /// or path, E_FAIL when the file cannot be written.
    static int32_t SaveResponse(const std::string* response, const std::string& path);
    /// Requests the provider ini into the working folder, reads it and
    /// deletes it. 1 when it was complete: the new provider becomes the
    /// current one, and the genre and title lists become those of this ini.
    /// 0 otherwise (an incomplete ini opens its AlternativeURL); the lists
    /// then stay as they were.
    int ReadProviderIni(const std::string& workingFolder);
    /// The reading half of ReadProviderIni: the provider ini at `iniPath`,
    /// read and deleted, with the same result.
    int ReadProviderIniFile(const std::string& iniPath);
    /// The `count` parameter sections "<prefix>.1" .. "<prefix>.<count>" of
    /// `iniPath` into `params`. 1 when built, 0 for a count below 1.
    static int ReadParams(const std::string& iniPath, std::vector<ProviderParam>& params, int32_t count,
        const char* prefix);
    /// Appends the `count` sections "Title.1" .. to the title list.
    void ReadTitles(const std::string& iniPath, int32_t count);

    // What the provider ini told.
    void GetCoverSize(int32_t& width, int32_t& height) const;
    int32_t GetTitleCount() const { return int32_t(m_titles.size()); }
    /// The published title at `index`; null outside 0..count-1.
    const PublishedTitle* GetTitle(int32_t index) const;
    /// LeftSpace of the current provider; 0 without one.
    int32_t GetFreeSpace() const;
    /// The current provider (the first of the list), or null.
    const ProviderInfo* CurrentProvider() const;
    const std::vector<std::unique_ptr<GenreStyle>>& Genres() const { return m_genres; }

    // Production and upload.
    /// Appends a file to upload: remote name = clip id + the type's
    /// suffix; local path = `path` + remote name, or for the cover `path`
    /// itself.
    void AddFile(int32_t type, const std::string& path);
    const std::vector<std::unique_ptr<UploadFile>>& Files() const { return m_files; }
    /// Forgets the files of an earlier production and their size.
    void ClearFiles();
    /// Exports every stream file of the file list from `project`. 1 when
    /// all were written and nothing was cancelled.
    int Produce(ProjektInfo* project);
    /// Sum of the sizes of the produced stream files.
    uint64_t TotalBytes() const { return m_totalBytes; }
    int32_t ClipFlags() const { return m_clipFlags; }
    void AddClipFlags(int32_t flags) { m_clipFlags |= flags; }
    /// Copies the registration data into the publisher.
    void SetRegistration(const ClipRegistration& registration);
    /// Uploads every file of the list to the provider's FTP server, after
    /// the space check (web space dialog). 1 when all were sent; 0 on
    /// refusal, cancel or failure (reported; the rest is not sent).
    int Upload();
    /// The customer request. 1 when sent; 0 without registration or
    /// customer address.
    int RegisterCustomer(const ClipRegistration* registration);
    /// The register request; 1 when the answer begins with the success
    /// code. Opens the viewer page; the current provider is used up.
    int RegisterClip();

    // Addresses.
    /// "?name=value&..." of `params` (names and values percent-encoded);
    /// empty without provider or parameters.
    std::string BuildQuery(const std::vector<ProviderParam>& params, const ProviderInfo* provider) const;
    std::string BuildRegisterUrl() const;
    std::string BuildViewerUrl() const;
    std::string BuildCustomerUrl() const;
    /// The delete address of the published title at `index`; empty when a
    /// delete parameter asks for a value a title does not have.
    std::string BuildDeleteUrl(int32_t index) const;
    /// Asks the service to delete the published title at `index`. 1 when
    /// it did: the title leaves the list and its size is added to the free
    /// space.
    int DeleteTitle(int32_t index);

    /// The value `BuildQuery` sends for `valueType`.
    std::string QueryValue(int32_t valueType, const ProviderInfo& provider) const;

private:
    /// A request that failed before any answer: its reason goes to the
    /// callback's message, or a message box without callback.
    void ReportFailure(const std::string& text) const;

    std::deque<std::unique_ptr<ProviderInfo>> m_providers;
    IOVUserInterfaceCallback* m_callback = nullptr;
    std::string m_lastName;
    std::string m_firstName;
    int32_t m_streamKind = 0;
    std::string m_genreName;
    std::string m_authorId;
    std::string m_email;
    std::string m_comment;
    std::string m_clipId;
    std::string m_iniPath;
    std::string m_title;
    std::string m_lyrics;
    int32_t m_clipFlags = 0;
    int32_t m_mainGenreId = -1;
    int32_t m_subGenreId = -1;
    int32_t m_registrationValue = 0;
    bool m_publishEmail = false;
    uint64_t m_totalBytes = 0;
    int32_t m_coverWidth = 160;
    int32_t m_coverHeight = 120;
    std::vector<std::unique_ptr<PublishedTitle>> m_titles;
    std::vector<std::unique_ptr<UploadFile>> m_files;
    std::vector<std::unique_ptr<GenreStyle>> m_genres;
};

/// The language id of the program's language (the default locale): German
/// 0x407 (Switzerland 0x807, Austria 0xC07), English 0x409 (United Kingdom
/// 0x809), French 0x40C, Dutch 0x413, Italian 0x410, Japanese 0x411, Polish
/// 0x415, Spanish 0xC0A, Swedish 0x41D; 0 for any other language.
uint16_t GetProgramLanguageId();
/// The service's code of a language id ("D", "US", "UK", ...); empty for
/// any other id.
std::string LanguageCodeOf(uint16_t languageId);
/// LanguageCodeOf(GetProgramLanguageId()).
std::string GetLanguageCode();

/// The plain text of an encoded provider ini value (USR, PWD): the service
/// sends them base64-encoded; empty for a value that is not.
std::string DecodeProviderText(const std::string& encoded);

} // namespace vistrel
