#pragma once
// The piece list of an export whose writer announces that unchanged source
// material can be copied (output flag 8): it keeps a DV reader opened for
// copying on the program's DV template file, whose frame format a writer
// that copies DV frames would be opened with, and records the files the
// export writes. In mode 2 (smart rendering into a temporary file) each
// finished output file becomes a piece and the sound is the wave file the
// driver mixed beforehand, deleted with the copier.
//
// Thread: the user-interface thread; one copier per export pass.

#include "media/interfaces/ExportInterfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class CAviDVStream;
struct ProjektInfo;

/// Output flag of a writer: the template is NTSC DV ("defNTSC.avi" rather
/// than "default.avi").
constexpr uint32_t kOutputNtscTemplate = 0x40;

class CSmartCopier final : public VideoExportList {
public:
    /// Opens the DV reader for copying on "defNTSC.avi" (with the writer's
    /// output flag 0x40) or "default.avi" in the program folder and starts
    /// it; ready when both succeed.
    explicit CSmartCopier(IOVVideoExport* writer);
    /// Stops and releases the reader; deletes the wave file in mode 2 and
    /// each piece's file in mode 1.
    ~CSmartCopier() override;
    CSmartCopier(const CSmartCopier&) = delete;
    CSmartCopier& operator=(const CSmartCopier&) = delete;

    bool Ready() const { return m_ready; }
    /// 0 when a name is missing or the frame duration is 0; else keeps them
    /// and gives 1.
    int32_t SetTarget(int32_t mode, double frameMs, const char* outputName, const char* waveName);
    /// The next output file; its piece starts and ends at 0.
    void SetPieceFile(const char* name);
    /// In mode 2 the current output file becomes a piece (milliseconds);
    /// the next piece starts at its end. 1.
    int32_t AddPiece(ProjektInfo* project);
    /// When ready and the reader tells its frame rectangle, `format`
    /// receives the 16 bytes of it (left, top, right, bottom) and the result
    /// is 1; else 0.
    int32_t GetSourceFormat(const uint8_t** format);

    win::HRESULT GetListCount(int32_t kind, int32_t* count) override;
    win::HRESULT GetListItem(int32_t kind, int32_t index, ExportListItem* item) override;

private:
    bool m_ready = false;
    uint8_t m_sourceFormat[16] = {};
    CAviDVStream* m_reader = nullptr;
    std::vector<ExportListItem> m_pieces;
    int32_t m_mode = 0;
    std::string m_outputName;
    std::string m_waveName;
    double m_start = 0.0;
    double m_end = 0.0;
    double m_frameMs = 0.0;
};

} // namespace vistrel
