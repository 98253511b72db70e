#pragma once
// The fixed-size records of the project file ("PRDL" form): their sizes, the
// defaults a reader lays down before it reads a chunk over them, and their
// conversion to and from the bytes of the file, field by field and
// little-endian. The conversions between these records and the projects,
// tracks and objects of the engine are in engine/ProjectFileChunks.h.
//
// Thread: any; nothing here touches a file or the engine.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vistrel {

/// Record sizes in bytes (persisted; never change).
constexpr int32_t kSlideshowHeaderBytes = 40; ///< "SVIP", "SOBJ", "STFX"
constexpr int32_t kWaveHeaderBytes = 824; ///< "SHDP", "SRAP"
constexpr int32_t kSourceEntryBytes = 1216; ///< "file"
constexpr int32_t kTrackSettingsBytes = 140; ///< "trci"
constexpr int32_t kObjectRecordBytes = 248; ///< "objc"
constexpr int32_t kPictureSettingsBytes = 204; ///< "oeff"
constexpr int32_t kEffectValuesBytes = 336; ///< "oefa"
constexpr int32_t kEffectSwitchesBytes = 16; ///< "oefc"
constexpr int32_t kTitleRecordBytes = 136; ///< "titl"
constexpr int32_t kTransitionRecordBytes = 8; ///< "otrn"
constexpr int32_t kCurveRecordBytes = 16; ///< "orul"
constexpr int32_t kCurvePointBytes = 32; ///< "orup"
constexpr int32_t kColourTableBytes = 768; ///< "ocmc"
constexpr int32_t kObjectTextBytes = 260; ///< "sfnm" buffer (259 characters)
constexpr int32_t kAuxRecordBytes = 48; ///< "ospi"
constexpr int32_t kIdRecordBytes = 8; ///< "hcin", "usgr"
constexpr int32_t kRangeRecordBytes = 96; ///< "rnge"
constexpr int32_t kMarkerRecordBytes = 120; ///< "crsr"
constexpr int32_t kProjektRecordBytes = 728; ///< "PROI"
constexpr int32_t kOriginNameBytes = 260; ///< "ofnm"
constexpr int32_t kStoredBlockBytes = 268; ///< "mpri"
constexpr int32_t kSoundtrackPathBytes = 260; ///< "HOVN" as read
constexpr int32_t kInsertHeaderBytes = 20; ///< "SCOI"
constexpr int32_t kEqualiserBandBytes = 16; ///< "teq1" .. "teq5"
constexpr int32_t kParametricBandBytes = 60; ///< "tpq1" .. "tpq5"
constexpr int32_t kCompressorBytes = 116; ///< "comp", "tcmp"
constexpr int32_t kEchoBytes = 28; ///< "teco"

/// The version word this system writes into a slideshow header.
constexpr int32_t kCurrentFileVersion = 12;
/// The processing history of a source entry: steps of {command, parameter}.
constexpr int kHistorySteps = 20;

// Field access. Offsets are bytes from the start of a record; the caller
// keeps them inside the record.
int32_t GetI32(const uint8_t* record, size_t offset);
int64_t GetI64(const uint8_t* record, size_t offset);
uint16_t GetU16(const uint8_t* record, size_t offset);
float GetF32(const uint8_t* record, size_t offset);
double GetF64(const uint8_t* record, size_t offset);
void PutI32(uint8_t* record, size_t offset, int32_t value);
void PutI64(uint8_t* record, size_t offset, int64_t value);
void PutU16(uint8_t* record, size_t offset, uint16_t value);
void PutF32(uint8_t* record, size_t offset, float value);
void PutF64(uint8_t* record, size_t offset, double value);
/// Writes `text` into the `size`-byte field at `offset`: at most size - 1
/// bytes, cut on a UTF-8 character boundary, then zeros to the field's end.
void PutText(uint8_t* record, size_t offset, size_t size, const char* text);
/// The text of the `size`-byte field at `offset`, up to its first zero or
/// the field's end (a field without a terminator is taken whole), as UTF-8:
/// kept when it is valid UTF-8, else decoded as Windows-1252.
std::string GetText(const uint8_t* record, size_t offset, size_t size);
/// Copies the field text into `target` of `targetSize` bytes, cut on a
/// character boundary and zero-terminated.
void CopyFieldText(char* target, size_t targetSize, const uint8_t* record, size_t offset, size_t size);

/// The 40-byte slideshow header. The defaults are the reader's, except the
/// frame rate, for which the reader puts in the program's current one.
struct SlideshowHeader {
    int64_t length = 44100;
    int32_t trackCount = 2;
    int32_t presetIndex = 9;
    int32_t rate = 44100;
    int32_t version = 0;
    double frameRate = 0.0; ///< frames per second
    float tempo = -1.0f; ///< beats per minute; not above 0: none
    int32_t arrangerMode = 3;
};
void StoreSlideshowHeader(const SlideshowHeader& header, uint8_t* record);
SlideshowHeader LoadSlideshowHeader(const uint8_t* record);

/// True for the header versions this system reads: 1, 3, 9, 10, 11, 12.
bool IsKnownVersion(int32_t version);
/// False for the versions whose position effect values were stored in the
/// older scale (0, 1, 2, 4, 8, 9), true otherwise.
bool IsScaledVersion(int32_t version);
/// The curve key of an older file: 2 to 69, 3 to 70, 4 to 71, else -1.
int32_t ConvertOldCurveKey(int32_t key);
/// True for the versions whose curves carry the older keys (2, 3, 11).
bool HasOldCurveKeys(int32_t version);

/// The 824-byte header of a wave project ("SHDP" or "SRAP"), with the
/// reader's defaults.
struct WaveProjektHeader {
    int64_t length = 44100;
    int32_t trackCount = 1;
    int32_t bits = 0; ///< offset 12
    int32_t memBytesPerSample = 0; ///< offset 16
    int32_t word20 = 9; ///< reserved, written as 0
    int32_t rate = 44100;
    int32_t sampleFlags = 0;
    int32_t bitsAgain = 0; ///< offset 32
    std::string firstFile; ///< offset 40, written empty
    std::string mediaFile; ///< offset 300
    std::string cdFile; ///< offset 560
};
void StoreWaveProjektHeader(const WaveProjektHeader& header, uint8_t* record);
WaveProjektHeader LoadWaveProjektHeader(const uint8_t* record);
/// The bit resolution a header gives: offset 32, except 16 when offset 32 is
/// not 16 but offset 12 is (the RAM reader always takes offset 32).
int32_t WaveHeaderBits(const WaveProjektHeader& header, bool ramProjekt);

/// One "file" entry of the source table (1216 bytes).
struct SourceEntry {
    std::string folder; ///< without a trailing separator, 130 bytes
    std::string name; ///< 98 bytes
    std::string cdName; ///< 30 bytes
    uint16_t kind = 0; ///< 0 HD wave, 1 sound, 2 MIDI, 3 video, 4 picture, 5 title
    std::string mediaFolder; ///< 260 bytes
    std::string mediaName; ///< 260 bytes
    uint16_t resolved = 0; ///< kept in memory only; written as 0
    int32_t history[kHistorySteps][2] = {};
    std::string historyText; ///< 264 bytes
    double frameRate = -1.0;
};
void StoreSourceEntry(const SourceEntry& entry, uint8_t* record);
SourceEntry LoadSourceEntry(const uint8_t* record);
/// The entry kind for the sample flags of a source's first track.
uint16_t SourceKindOfFlags(int32_t sampleFlags);

/// The 248-byte object core record, with the reader's defaults.
struct ObjectRecord {
    int32_t fileIndex = 0;
    int32_t sourceTrackNumber = 0;
    int32_t sourceStart = 0;
    int32_t sourceEnd = 0;
    int64_t start = 0;
    int64_t end = 0;
    int32_t fileBacked = 0; ///< 0x80 for a file-backed source; not read
    int64_t spareWord = 0;
    uint32_t flags = 0;
    uint32_t firstColour = 0;
    uint32_t secondColour = 0;
    int32_t groupId = 0;
    int32_t previousGroupId = 0;
    int64_t fadeIn = 0;
    int64_t fadeOut = 0;
    int32_t volume = 0;
    int32_t volumeSpare = 0; ///< the object's balance (float bits)
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t fadeWord = 0;
    int32_t fadeInCurve = 0; ///< 8-bit value, sign-extended
    int32_t fadeOutCurve = 0;
    std::string name; ///< 32-byte field, at most 29 characters
    int32_t tempoWord = 0;
    int32_t rangeWords[2] = {};
    int32_t titleWord = 0;
    int32_t stretchWord = 0;
    float speed = 1.0f;
    int32_t unstretchedLoopStart = -1;
    int32_t unstretchedLoopEnd = -1;
    int32_t pitch = 0;
    int32_t stretchKind = 0;
    uint32_t flags2 = 0;
    uint32_t curveSwitches[4] = {};
    int32_t activeCurve = -1;
    int32_t trackNumber = -1;
    int32_t lastWords[2] = {};
    /// The object's picture flags (its rotation in quarter turns and its
    /// de-interlacing), kept in the last four bytes; 0 in older files.
    int32_t pictureFlags = 0;
};
void StoreObjectRecord(const ObjectRecord& object, uint8_t* record);
ObjectRecord LoadObjectRecord(const uint8_t* record);

/// The 96-byte stored range record, with the reader's defaults.
struct RangeRecord {
    int64_t start = 0;
    int64_t end = 0;
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    uint32_t firstColour = 0;
    std::string name; ///< 32 bytes
    int32_t volumeSpare = 0;
    int32_t tempoWord = -1;
    int32_t rangeWords[2] = {};
    int32_t rangeFlags = 0;
    int32_t loopStart = 0;
};
void StoreRangeRecord(const RangeRecord& range, uint8_t* record);
RangeRecord LoadRangeRecord(const uint8_t* record);

/// The 120-byte marker record, with the reader's defaults.
struct MarkerRecord {
    int64_t position = 0;
    int32_t flags = 0;
    std::string name; ///< 30 bytes
    std::string text; ///< 22 bytes
    int32_t kind = 0;
};
void StoreMarkerRecord(const MarkerRecord& marker, uint8_t* record);
MarkerRecord LoadMarkerRecord(const uint8_t* record);

/// The 16-byte curve record and the 32-byte curve point, with the reader's
/// defaults.
struct CurveRecord {
    int32_t key = 0;
    int32_t furtherWord = 0;
};
void StoreCurveRecord(const CurveRecord& curve, uint8_t* record);
CurveRecord LoadCurveRecord(const uint8_t* record);
struct CurvePointRecord {
    int64_t position = 0;
    int32_t value = 0;
    int32_t state = 0;
    int32_t key = 0;
    double relativePosition = -1.0;
};
void StoreCurvePointRecord(const CurvePointRecord& point, uint8_t* record);
CurvePointRecord LoadCurvePointRecord(const uint8_t* record);

/// The size a title record gives itself (its first word), kept within
/// 0 .. 136: a size word from a file is never trusted beyond the record.
int32_t TitleRecordWriteSize(std::span<const uint8_t> titleRecord);
/// True when the data block of a visual-effect chunk of `chunkBytes` bytes
/// may be taken: its length word lies within 4 .. chunkBytes.
bool IsValidVideoFxBlock(std::span<const uint8_t> chunk);

} // namespace vistrel
