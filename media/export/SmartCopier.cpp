/*
 * Holds a DV reader open on a template file for the copier's whole life and answers list queries
 * from the names and pieces recorded meanwhile. SetTarget fixes the mode first; after that
 * SetPieceFile names an output file and AddPiece records it. The mode also decides which files the
 * destructor deletes.
 */
#include "media/export/SmartCopier.h"

#include "media/readers/AviDVStream.h"
#include "platform/ProgramFolder.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace vistrel {

CSmartCopier::CSmartCopier(IOVVideoExport* writer)
{
    ExportVideoInfo info;
    if (writer)
        writer->GetFormats(&info, nullptr, nullptr);
    IOVVideoImportPlugIn* module = CreateReaderModule<CAviDVStream>();
    m_reader = static_cast<CAviDVStream*>(module);
    std::string const name = (info.outputFlags & kOutputNtscTemplate) ? "defNTSC.avi" : "default.avi";
    std::string const path = (ProgramFolder() / name).string();
    // Start is tried only on a reader that opened; when either step fails the object still exists,
    // but GetSourceFormat answers 0.
    m_ready = m_reader->OpenForCopy(path.c_str(), MEDIASUBTYPE_RGB24, 0) == win::S_OK
        && m_reader->Start(kTimeFormatMs, 0, 0) == win::S_OK;
}

CSmartCopier::~CSmartCopier()
{
    if (m_reader) {
        m_reader->Stop();
        m_reader->Close();
        m_reader->PlugInFace()->Release();
    }
    // Passing an error code keeps remove from throwing out of the destructor, for instance when a
    // file cannot be deleted.
    std::error_code error;
    if (m_mode == 2 && !m_waveName.empty())
        std::filesystem::remove(m_waveName, error);
    if (m_mode == 1)
        for (const ExportListItem& piece : m_pieces)
            std::filesystem::remove(piece.fileName, error);
}

int32_t CSmartCopier::SetTarget(int32_t mode, double frameMs, const char* outputName, const char* waveName)
{
    // A refused call returns before any assignment, so an earlier target stays in force.
    if (!outputName || !waveName || frameMs == 0.0)
        return 0;
    m_mode = mode;
    m_frameMs = frameMs;
    m_outputName = outputName;
    m_waveName = waveName;
    return 1;
}

void CSmartCopier::SetPieceFile(const char* name)
{
    m_outputName = name ? name : "";
    m_start = 0.0;
    m_end = 0.0;
}

int32_t CSmartCopier::AddPiece(ProjektInfo*)
{
    if (m_mode == 2) {
        ExportListItem item;
        std::strncpy(item.fileName, m_outputName.c_str(), sizeof item.fileName - 1);
        item.start = m_start;
        item.end = m_end;
        item.timeFormat = 2;
        item.validFields = 0x0A;
        m_pieces.push_back(item);
        m_start = m_end;
    }
    return 1;
}

int32_t CSmartCopier::GetSourceFormat(const uint8_t** format)
{
    VideoStreamInfo info;
    if (!format || !m_ready || m_reader->GetInfo(&info) != win::S_OK)
        return 0;
    // The copy below takes the rectangle as raw bytes, so a change of its size must stop the
    // build.
    static_assert(sizeof info.frameRect == sizeof m_sourceFormat);
    // The caller gets a pointer into this object: it is valid while the copier lives, and the next
    // successful call overwrites the bytes.
    std::memcpy(m_sourceFormat, &info.frameRect, sizeof m_sourceFormat);
    *format = m_sourceFormat;
    return 1;
}

win::HRESULT CSmartCopier::GetListCount(int32_t kind, int32_t* count)
{
    if (!count)
        return win::E_POINTER;
    if (kind == 0)
        *count = 1;
    else if (kind == 1)
        *count = int32_t(m_pieces.size());
    else
        return win::E_FAIL;
    return win::S_OK;
}

win::HRESULT CSmartCopier::GetListItem(int32_t kind, int32_t index, ExportListItem* item)
{
    if (!item)
        return win::E_POINTER;
    if (kind == 0) {
        std::memset(item->fileName, 0, sizeof item->fileName);
        std::strncpy(item->fileName, m_waveName.c_str(), sizeof item->fileName - 1);
        // Only the file name and this bit are touched; the caller's other fields keep what they
        // held.
        item->validFields |= 2;
        return win::S_OK;
    }
    if (kind == 1) {
        if (index < 0 || size_t(index) >= m_pieces.size())
            return 0;
        *item = m_pieces[size_t(index)];
        return win::S_OK;
    }
    return win::E_FAIL;
}

} // namespace vistrel
