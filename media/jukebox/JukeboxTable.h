#pragma once
// The jukebox table file (".lrt"): the setup of 24 key splits that the
// jukebox program Lurix loads, each split able to hold one sample file. A
// RIFF form "MAKE" with a "PROJ" word and a "LIST" "STUP" of 24 split groups
// ("SPLT", "AVII", "WAVI", "FMFI") followed by "STNF" and "STFI"; always
// 61868 bytes.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

constexpr int32_t kLurixSplitCount = 24;
constexpr size_t kLurixStnfBytes = 64;
constexpr size_t kLurixStfiBytes = 1272;
constexpr size_t kLurixSpltBytes = 632;
constexpr size_t kLurixFmfiBytes = 1272;
constexpr size_t kLurixAviiBytes = 508;
constexpr size_t kLurixWaviBytes = 76;

/// One split of a setup: the chunk data as they reach the file.
struct LurixSplit {
    uint8_t splt[kLurixSpltBytes] {};
    uint8_t fmfi[kLurixFmfiBytes] {};
    uint8_t avii[kLurixAviiBytes] {};
    uint8_t wavi[kLurixWaviBytes] {};
};

/// One setup of the jukebox table, built in memory.
class CLurixSetup {
public:
    CLurixSetup();
    virtual ~CLurixSetup();

    uint8_t stnf[kLurixStnfBytes] {};
    uint8_t stfi[kLurixStfiBytes] {};
    LurixSplit splits[kLurixSplitCount];
    int32_t index = 0;
    std::string name;
    std::vector<std::string> paths;
};

/// The key note of split `k`.
int32_t JukeboxSplitKeyNote(int32_t k);

/// Clears `setup` and fills it with the defaults of setup `s`.
void NewJukeboxSetup(CLurixSetup& setup, int32_t s);

/// Writes `setup` with the file records `records` (kLurixSplitCount records
/// of kLurixFmfiBytes; null: none) to `path`. A file that cannot be created,
/// a chunk that cannot be made or a short write is reported and stops the
/// writing (false); what was written before stays.
bool WriteJukeboxTable(CLurixSetup& setup, const std::string& path, const uint8_t* records);

/// The table writer of the jukebox export: setup 0 with `records` written
/// to `path`. `tempo` reaches the table only as the jukebox's default 120.
bool ExportJukeboxTable(const std::string& path, const uint8_t* records, double tempo);

/// Hands ExportJukeboxTable to the jukebox export (false: takes it back).
void InstallJukeboxTableWriter(bool install);

} // namespace vistrel
