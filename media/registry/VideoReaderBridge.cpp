/*
 * Lets the picture code read video frames through the import modules. The factory asks the
 * registry which module takes a file, creates an instance of it and wraps its stream interface in
 * a reader that owns the reference. A reader must be opened before it gives information or frames,
 * and it may be opened again for another file. Import settings live in a record hung on the
 * project, which reader and factory both read, replace and free.
 */
#include "media/registry/VideoReaderBridge.h"

#include "engine/projects/ProjektInfo.h"
#include "imaging/VideoReader.h"
#include "media/VideoImportProperties.h"
#include "media/registry/FileImportController.h"
#include "platform/com/ComPtr.h"

namespace vistrel {

namespace {

    class StreamReader final : public VideoFrameReader {
    public:
        // Takes over the caller's reference without adding one; the destructor gives it back.
        explicit StreamReader(IOVVideoStream* stream)
            : m_stream(stream)
        {
        }
        ~StreamReader() override
        {
            // The stream must be stopped and closed while the reference is still held.
            Close();
            m_stream->Release();
        }
        // A copy would release the same reference a second time.
        StreamReader(const StreamReader&) = delete;
        StreamReader& operator=(const StreamReader&) = delete;

        bool Open(const std::string& path, uint32_t decodeFlags, ProjektInfo* video, double referenceFps) override
        {
            // Reopening ends the previous file first, so the settings below reach a closed stream.
            Close();
            auto* record = video ? static_cast<VideoImportProperties*>(video->importProperties) : nullptr;
            if (record || referenceFps > 0.0) {
                SlideshowFormat format;
                // The format is passed on only for a rate above 0; with 0 and no record the stream
                // keeps its own settings.
                format.framesPerSecond = referenceFps;
                // A reader without a settings interface refuses; that is no
                // reason not to open the file.
                (void)ApplyVideoImportProperties(m_stream, referenceFps > 0.0 ? &format : nullptr, record);
            }
            if (m_stream->Open(path.c_str(), MEDIASUBTYPE_RGB24, decodeFlags) != win::S_OK)
                return false;
            VideoStreamInfo info;
            // The information is asked for once here, so that a stream unable to describe itself
            // fails at opening and not at a later frame.
            if (m_stream->Start(0, 0, 0) != win::S_OK || m_stream->GetInfo(&info) != win::S_OK) {
                // The stream is closed directly because `m_open` is still false, and `Close()`
                // would return without doing anything.
                m_stream->Close();
                return false;
            }
            m_open = true;
            return true;
        }

        void Close() override
        {
            // This makes a second call harmless, such as the destructor's after an explicit close.
            if (!m_open)
                return;
            m_stream->Stop();
            m_stream->Close();
            m_open = false;
        }

        bool GetInfo(VideoReaderInfo& out) override
        {
            VideoStreamInfo info;
            if (!m_open || m_stream->GetInfo(&info) != win::S_OK)
                return false;
            // Width and height come from the edges of the frame rectangle, which needn't start at
            // 0: left 8 and right 728 give 720.
            out.width = info.frameRect.right - info.frameRect.left;
            out.height = info.frameRect.bottom - info.frameRect.top;
            out.framesPerSecond = info.framesPerSecond;
            out.kind = info.sourceKind;
            return true;
        }

        bool TimeRangeEndMs(int64_t& ms) override
        {
            // Starting from -1 makes a call that succeeds without setting the end count as a
            // failure. `ms` is written on success only.
            int64_t end = -1;
            if (!m_open || m_stream->GetTimeRange(kRangeEnd, kTimeFormatMs, &end) != win::S_OK || end < 0)
                return false;
            ms = end;
            return true;
        }

        PackedDIB* GetFrame(int64_t ms) override
        {
            if (!m_open)
                return nullptr;
            int64_t time = ms;
            int64_t duration = 0;
            PackedDIB* frame = nullptr;
            if (m_stream->GetFrame(kTimeFormatMs, &time, &duration, &frame, 0, 0) != win::S_OK)
                return nullptr;
            return frame;
        }

        PackedDIB* GetFrameAtUs(int64_t us) override
        {
            if (!m_open)
                return nullptr;
            int64_t time = us;
            int64_t duration = 0;
            PackedDIB* frame = nullptr;
            win::HRESULT const hr = m_stream->GetFrame(kTimeFormatUs, &time, &duration, &frame, 0, 0);
            // A module that can't count in microseconds gets the base class's way of fetching the
            // frame. Other failures give null without a second try.
            if (hr == kTimeFormatNotSupported)
                return VideoFrameReader::GetFrameAtUs(us);
            return hr == win::S_OK ? frame : nullptr;
        }

        PackedDIB* GetFrameAsHeld(int64_t ms) override
        {
            if (!m_open)
                return nullptr;
            int64_t time = ms;
            int64_t duration = 0;
            PackedDIB* frame = nullptr;
            // Differs from `GetFrame` only in the flag that asks for the frame as decoded.
            if (m_stream->GetFrame(kTimeFormatMs, &time, &duration, &frame, 0, kFrameAsDecoded) != win::S_OK)
                return nullptr;
            return frame;
        }

        bool RefreshImportProperties(ProjektInfo* video) override
        {
            if (!video)
                return false;
            auto* record = static_cast<VideoImportProperties*>(video->importProperties);
            // The call gets the address of the pointer and may change it, so the pointer is stored
            // back whether or not a change is reported.
            bool const changed = GetVideoImportProperties(&record, m_stream);
            video->importProperties = record;
            return changed;
        }

        bool ImportPropertyFlags(const ProjektInfo* video, int32_t& first, int32_t& second) override
        {
            auto* record = video ? static_cast<const VideoImportProperties*>(video->importProperties) : nullptr;
            if (!record)
                return false;
            first = record->sourceClass;
            second = record->handlingFlags;
            return true;
        }

        void FreeImportProperties(ProjektInfo* video) override
        {
            if (!video)
                return;
            auto* record = static_cast<VideoImportProperties*>(video->importProperties);
            DeleteVideoImportProperties(&record);
            // The project must not keep a pointer to the deleted record. With null here, a second
            // call finds no old record to delete.
            video->importProperties = nullptr;
        }

        bool ImportModule(VideoReaderModule& module) override
        {
            win::ComPtr<IOVVideoImportPlugIn> plugIn;
            if (m_stream->QueryInterface(IID_IOVVideoImportPlugIn, plugIn.ReleaseAndGetVoidAddress()) != win::S_OK
                || !plugIn)
                return false;
            // Zeroed so that the strings can be freed even when the call below fails before
            // filling them.
            ImportPlugInInfo info {};
            if (plugIn->GetPlugInInfo(&info) != win::S_OK) {
                FreePlugInInfoStrings(info);
                return false;
            }
            module.id = info.moduleId;
            // The name must be taken over before the strings are freed; a null name becomes an
            // empty one.
            module.name = info.name ? info.name : "";
            FreePlugInInfoStrings(info);
            return true;
        }

    private:
        IOVVideoStream* m_stream;
        bool m_open = false;
    };

    class RegistryReaderFactory final : public VideoReaderFactory {
    public:
        std::unique_ptr<VideoFrameReader> CreateReader(const std::string& path) override
        {
            CFileImportController* controller = ImportController();
            if (!controller)
                return nullptr;
            win::GUID moduleId {};
            // The search fills in `moduleId` along with the type, and a file of a type other than
            // video gets no reader.
            if (controller->FindModuleForFile(path.c_str(), &moduleId, 0) != kFileTypeVideo)
                return nullptr;
            IOVVideoImportPlugIn* module = nullptr;
            // Each reader needs an instance of its own, since an instance holds the open file and
            // its position.
            if (controller->GetModuleByGuid(moduleId, &module, kNewInstance) != win::S_OK || !module)
                return nullptr;
            void* stream = nullptr;
            win::HRESULT const found = module->QueryInterface(IID_IOVVideoStream, &stream);
            // The stream interface carries its own reference, so the module's can go at once,
            // whether or not the query succeeded.
            module->Release();
            if (found != win::S_OK || !stream)
                return nullptr;
            return std::make_unique<StreamReader>(static_cast<IOVVideoStream*>(stream));
        }

        std::vector<uint8_t> ImportPropertiesChunk(const ProjektInfo* video) override
        {
            auto* record = video ? static_cast<const VideoImportProperties*>(video->importProperties) : nullptr;
            return record ? VideoImportPropertiesChunk(*record) : std::vector<uint8_t> {};
        }

        bool TakeImportPropertiesChunk(ProjektInfo* video, std::span<const uint8_t> chunk) override
        {
            if (!video)
                return false;
            // The chunk is read before the old record is freed, so a chunk that can't be read
            // leaves the project's settings as they were.
            VideoImportProperties* record = ReadVideoImportPropertiesChunk(chunk);
            if (!record)
                return false;
            FreeImportProperties(video);
            // The project owns the new record from here on; `FreeImportProperties` deletes it.
            video->importProperties = record;
            return true;
        }

        void FreeImportProperties(ProjektInfo* video) override
        {
            if (!video)
                return;
            auto* record = static_cast<VideoImportProperties*>(video->importProperties);
            DeleteVideoImportProperties(&record);
            video->importProperties = nullptr;
        }
    };

    // Registered by address, so it has to live as long as the program.
    RegistryReaderFactory s_factory;

} // namespace

void RegisterVideoReaderBridge() { RegisterVideoReaderFactory(&s_factory); }

void UnregisterVideoReaderBridge() { RegisterVideoReaderFactory(nullptr); }

} // namespace vistrel
