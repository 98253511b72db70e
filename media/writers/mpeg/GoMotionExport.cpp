/*
 * Feeds an MPEG encoder as a video export: parameters are settled first, then a stream is opened,
 * given frames and sound, and closed. Configure decides m_params and the frame size, which
 * GetFormats and Open pass on. Between Open and Close, WriteVideoFrame and WriteAudio queue copied
 * or converted data in one WriterPipeline, whose jobs call the encoder and update m_statistics, so
 * the pipeline has to end before the encoder does. Bottom-up 24-bit frames become top-down YUY2 in
 * Rgb24ToYuy2, by AVX2 or plain integer steps that share their factors.
 */
#include "media/writers/mpeg/GoMotionExport.h"

#include "imaging/ProcessorFeatures.h"
#include "media/helpers/TVNorm.h"
#include "media/writers/AviExportDlg.h"
#include "media/writers/VideoExportSettings.h"
#include "media/readers/VideoConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vistrel {

namespace {

enum class Preset { None, Dvd, Svcd, Vcd };

// The preset table: one column per disc kind.
struct PresetValues {
    // Each w-number is the offset at which FillPreset stores the value. The tables below are
    // filled by position, so a field added or moved here has to be added or moved in all three.
    int32_t w0, w4, formatCode, w16, w20, w24, w28, w32, w48, audioRate, bitRateMode, w64, w68, w72, w76, w80, w84,
        w120;
};
constexpr PresetValues kDvd { 15, 3, 8, 7456000, 18, 4, 8, 2, 9, 48000, 2, 5, 3, 7456000, 7000000, 7000000, 3000000, 1 };
constexpr PresetValues kSvcd { 12, 3, 4, 2520000, 16, 4, 8, 2, 5, 44100, 2, 5, 3, 2520000, 1500000, 2500000, 1000000, 1 };
// With bitRateMode 1, BitRateOffset picks offset 16, so the rate in force is 1150000; the other
// two discs have mode 2 and w64 of 5, which leads to offset 80.
constexpr PresetValues kVcd { 15, 3, 2, 1150000, 16, 4, 8, 8, 6, 44100, 1, 5, 3, 7456000, 7000000, 7000000, 3000000, 0 };

// Leaves offsets 124 and 128 alone, as they depend on the final code at offset 8; Configure sets
// them afterwards.
void FillPreset(MpegParams& p, const PresetValues& v, bool ntsc)
{
    p.Set(0, v.w0);
    p.Set(4, v.w4);
    p.Set(8, v.formatCode);
    p.Set(12, ntsc ? 4 : 3);
    p.Set(16, v.w16);
    p.Set(20, v.w20);
    p.Set(24, v.w24);
    p.Set(28, v.w28);
    p.Set(32, v.w32);
    p.Set(36, ntsc ? 2 : 1);
    p.Set(44, 1);
    p.Set(48, v.w48);
    p.Set(52, v.audioRate);
    p.Set(56, 0);
    p.Set(60, v.bitRateMode);
    p.Set(64, v.w64);
    p.Set(68, v.w68);
    p.Set(72, v.w72);
    p.Set(76, v.w76);
    p.Set(80, v.w80);
    p.Set(84, v.w84);
    p.Set(88, 999999999);
    p.Set(92, 1);
    p.Set(96, 48);
    p.Set(100, 48);
    p.Set(104, 32);
    p.Set(108, 32);
    p.Set(120, v.w120);
    p.SetFloat(156, 30.0f);
}

// The codes at offset 8 that the three preset tables use: 8 in kDvd, 4 in kSvcd, 2 in kVcd.
bool IsDiscCode(int32_t code)
{
    return code == 2 || code == 4 || code == 8;
}

// Codes without a case, 3 among them, count as 25 frames a second. FramePeriodOfCode has to keep
// the same cases, since Open takes the rate from here and the sound bytes per frame from there.
float RateOfCode(int32_t code)
{
    switch (code) {
    case 1:
        return 23.97f;
    case 2:
        return 24.0f;
    case 4:
        return 29.97f;
    case 5:
        return 30.0f;
    default:
        return 25.0f;
    }
}

double FramePeriodOfCode(int32_t code)
{
    switch (code) {
    case 1:
        return 0.041718815;
    case 2:
        return 0.041666668;
    case 4:
        return 0.033366702;
    case 5:
        return 0.033333335;
    default:
        return 0.04;
    }
}

// Where the current bit rate of `p` lives.
size_t BitRateOffset(const MpegParams& p)
{
    // The mode is looked at first; the value at offset 64 matters only for the other modes. After
    // the DVD preset (mode 2, 5 at offset 64) the answer is 80, where 7000000 is stored.
    if (p.Get(60) == 1)
        return 16;
    return p.Get(64) <= 2 ? 76 : 80;
}

// Jobs that wait for the encoder: with a frame's sound after it, a few
// frames are converted at once (each frame's copy and its YUY2, about 2 MB
// at DVD size, so memory stays bounded).
constexpr int kPipelineDepth = 8;

// Both bounds must lie within 0 to 255, or the cast to a byte would wrap.
uint8_t Clamp(int v, int lo, int hi)
{
    return static_cast<uint8_t>(std::clamp(v, lo, hi));
}

} // namespace

GoMotionExport::GoMotionExport()
{
    // Without a context the object still exists, but its parameters are not read and Open refuses
    // with E_FAIL.
    m_context = GoMotionCreateContext();
    if (m_context) {
        m_registryInfo.Set(100, 1);
        m_registryInfo.Set(104, 1);
        m_registryInfo.Set(108, 1);
        SetRegistryNames("Orvel AG", "Halvane");
        GetParams(&m_params, &m_audioParams, m_registryInfo);
    }
}

GoMotionExport::~GoMotionExport()
{
    // Close lets the queued jobs finish, and they use m_context, so it has to come before the
    // context is deleted.
    if (m_open)
        Close();
    GoMotionDeleteContext(m_context);
}

// Follows m_params, so it has to run after the last GetParams of a configuration. Codes without a
// case keep the width and height from before, while the frame rate is set for every code. Code 8
// with rate code 4 gives 720 x 480 at 29.97.
void GoMotionExport::ChooseFrameSize()
{
    bool const ntscRate = m_params.Get(12) == 4;
    switch (m_params.Get(8)) {
    case 2:
    case 5:
        m_width = 352;
        m_height = ntscRate ? 240 : 288;
        break;
    case 4:
        m_width = 480;
        m_height = ntscRate ? 480 : 576;
        break;
    case 8:
        m_width = 720;
        m_height = ntscRate ? 480 : 576;
        break;
    default:
        break;
    }
    m_framesPerSecond = RateOfCode(m_params.Get(12));
}

// Two separate paths: with the settings dialog flag the dialogs decide and the method returns
// early; otherwise the flags choose a preset, and a second dialog follows unless `silent` is set.
// Both end with ChooseFrameSize.
win::HRESULT GoMotionExport::Configure(void* context, int32_t, int32_t silent, int32_t flags, ExportSettingsBlob*)
{
    bool const ntsc = GetDefaultTVNorm() != 0;
    int32_t const smallHeight = ntsc ? 240 : 288;
    int32_t const largeHeight = ntsc ? 480 : 576;

    if (flags & kMpegFlagSettingsDialog) {
        if (!ShowMpegExportSettings(static_cast<ProjektInfo*>(context)))
            return kConfigureCancelled;
        m_settingsInfo = ExportVideoInfo {};
        FillVideoInfoFromSettings(&m_settingsInfo, nullptr);
        // This size lasts only for codes ChooseFrameSize has no case for; the others replace it a
        // few lines on.
        m_width = m_settingsInfo.frameRect.right - m_settingsInfo.frameRect.left;
        m_height = m_settingsInfo.frameRect.bottom - m_settingsInfo.frameRect.top;
        DisplayAdvancedPropPage(0);
        GetParams(&m_params, &m_audioParams, m_registryInfo);
        ChooseFrameSize();
        return win::S_OK;
    }

    bool const variant = (flags & kMpegFlagVariant) != 0;
    if (variant) {
        // A variant preset puts 0 or 1 at offset 8, neither a disc code. Saving only under a disc
        // code therefore keeps a second variant call from replacing the saved disc parameters with
        // variant ones.
        if (IsDiscCode(m_params.Get(8))) {
            m_savedParams = m_params;
            m_savedAudioParams = m_audioParams;
        }
    } else if (IsDiscCode(m_savedParams.Get(8))) {
        // The first call without the variant flag puts the saved disc parameters back into the
        // encoder library, before the GetParams below reads them into m_params. The saved copies
        // are then replaced by fresh ones.
        SetParams(&m_savedParams, &m_savedAudioParams);
        GetParams(&m_savedParams, &m_savedAudioParams, m_registryInfo);
        m_savedParams = MpegParams {};
        m_savedAudioParams = MpegAudioParams {};
    }

    GetParams(&m_params, &m_audioParams, m_registryInfo);
    MpegParams work;
    MpegAudioParams audioWork = m_audioParams;
    if (variant || (flags & kMpegFlagVcd)) {
        audioWork.Set(0, 0);
        audioWork.Set(4, 0);
    }
    m_params.Set(12, ntsc ? 4 : 3);
    m_params.Set(36, ntsc ? 2 : 1);
    work.Set(12, m_params.Get(12));
    work.Set(36, m_params.Get(36));

    int32_t const code = m_params.Get(8);
    Preset preset = Preset::None;
    // A preset is applied only when the code is not yet that of the wanted disc, or for a variant.
    // With the DVD flag alone and code 8 already set, preset stays None, so a bit rate or quality
    // changed earlier survives and only the TV norm and the size are renewed.
    if ((flags & kMpegFlagDvd) && (code != 8 || variant))
        preset = Preset::Dvd;
    else if ((flags & kMpegFlagVcd) && (code != 2 || variant))
        preset = Preset::Vcd;
    else if ((flags & kMpegFlagSvcd) && (code != 4 || variant))
        preset = Preset::Svcd;

    if (preset != Preset::None) {
        PresetValues const& v = preset == Preset::Dvd ? kDvd : preset == Preset::Vcd ? kVcd : kSvcd;
        FillPreset(work, v, ntsc);
        if (variant) {
            // Has to follow FillPreset, which writes offsets 8 and 88 itself.
            work.Set(8, preset == Preset::Vcd ? 1 : 0);
            work.Set(88, 1);
        } else {
            audioWork.Set(0, 2);
        }
        audioWork.Set(8, 1000);
        bool const small = work.Get(8) == 1 || work.Get(8) == 2;
        work.Set(124, small ? 352 : 720);
        work.Set(128, small ? smallHeight : largeHeight);
        SetParams(&work, &audioWork);
    } else {
        bool const small = code == 1 || code == 2;
        m_params.Set(124, small ? 352 : 720);
        m_params.Set(128, small ? smallHeight : largeHeight);
        SetParams(&m_params, &audioWork);
    }
    // Read back so that the dialog below and ChooseFrameSize work from what the library now holds,
    // not from what was asked for.
    GetParams(&m_params, &m_audioParams, m_registryInfo);

    if (!silent) {
        MpegEncoderSettings s;
        s.flags = flags;
        size_t const offset = BitRateOffset(m_params);
        // The dialog works in thousands and the division drops the rest: 7000000 is shown as 7000,
        // and a stored 1150500 would come back as 1150000 once the dialog is accepted.
        s.bitRate = m_params.Get(offset) / 1000;
        s.quality = m_params.Get(20);
        if (preset == Preset::Dvd || (flags & kMpegFlagDvd)) {
            s.bitRateMin = 4000, s.bitRateMax = 7455, s.bitRateDefault = 5728, s.qualityDefault = 18;
        } else if (flags & kMpegFlagVcd) {
            s.bitRateMin = 1000, s.bitRateMax = 1150, s.bitRateDefault = 1150, s.qualityDefault = 16;
        } else {
            s.bitRateMin = 1000, s.bitRateMax = 2519, s.bitRateDefault = 2519, s.qualityDefault = 16;
        }
        s.qualityMin = 0;
        s.qualityMax = 31;
        s.exporter = this;
        if (ShowMPEGEncoderConfig(&s)) {
            // The parameters are fetched afresh before the dialog's two values go in, so the older
            // copy does not overwrite what was stored while the dialog was up. The rate returns to
            // the offset it was read from.
            GetParams(&m_params, &m_audioParams, m_registryInfo);
            m_params.Set(20, s.quality);
            m_params.Set(offset, s.bitRate * 1000);
            SetParams(&m_params, &m_audioParams);
            GetParams(&m_params, &m_audioParams, m_registryInfo);
        }
    }
    ChooseFrameSize();
    return win::S_OK;
}

PixelAspect GoMotionExport::FilmPixelAspect() const
{
    return IsDiscCode(m_params.Get(8)) ? PixelAspectOn4By3(m_width, m_height) : PixelAspect {};
}

int32_t GoMotionExport::FrameMode() const
{
    // Whole frames, as a slideshow's pictures are; two fields only where
    // the settings dialog's frame type asks for them and the stream can
    // carry fields (MPEG-2; MPEG-1 and VCD know whole pictures only).
    int32_t const code = m_params.Get(8);
    bool const mpeg1 = code == 1 || code == 2;
    // A right edge other than 0 is the sign that the dialog path of Configure has filled
    // m_settingsInfo.
    if (m_settingsInfo.frameRect.right != 0 && !mpeg1)
        return m_settingsInfo.frameMode;
    return kFrameModeWhole;
}

// Each of the three outputs may be null and is then skipped. The size and rate are those Configure
// settled, so it belongs before this call.
win::HRESULT GoMotionExport::GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob* settings)
{
    if (info) {
        *info = ExportVideoInfo {};
        info->descriptor = 32;
        info->outputKind = 4;
        info->frameRect = { 0, 0, m_width, m_height };
        info->framesPerSecond = m_framesPerSecond;
        info->frameMode = FrameMode();
    }
    if (audioFormat) {
        WAVEFORMATEX f;
        f.wFormatTag = 1;
        f.nChannels = 2;
        f.nSamplesPerSec = static_cast<uint32_t>(m_params.Get(52));
        f.wBitsPerSample = 16;
        // Two channels of 16 bits make 4 bytes a block; at 48000 samples a second that is 192000
        // bytes a second.
        f.nBlockAlign = 4;
        f.nAvgBytesPerSec = f.nSamplesPerSec * 4;
        f.cbSize = 18;
        // The caller's buffer needs room for at least 20 bytes.
        std::memset(audioFormat, 0, 20);
        std::memcpy(audioFormat, &f, sizeof f);
    }
    // The parameter block is copied only into a buffer of exactly 220 bytes; any other size is
    // passed over, and the result is still S_OK.
    if (settings && settings->data && settings->size == 220)
        std::memcpy(settings->data, m_params.words, 220);
    return win::S_OK;
}

win::HRESULT GoMotionExport::Open(const char* fileName, const win::BITMAPINFOHEADER* frameFormat, int64_t,
                                  const WAVEFORMATEX* audioFormat, int32_t)
{
    // A second Open without a Close between is refused before any state of the running stream is
    // touched.
    if (!m_context || m_open || !fileName || !frameFormat)
        return win::E_FAIL;
    m_frameCount = 0;
    m_audioBytesTotal = 0;
    m_statistics = MpegStatistics {};
    m_outputName = fileName;
    int32_t const rateCode = m_params.Get(12);
    // Used to turn a count of sound bytes into frames. The fraction is dropped: 192000 bytes a
    // second give 7680 at 25 frames a second and 6406 at rate code 4. It is 0 without sound, which
    // WriteAudio checks before dividing.
    m_bytesPerFrame = audioFormat ? static_cast<int64_t>(audioFormat->nAvgBytesPerSec * FramePeriodOfCode(rateCode)) : 0;
    m_framesPerSecond = RateOfCode(rateCode);
    if (frameFormat->biCompression == kCompressionYuy2) {
        // Made only when the encoder is to receive YUY2. Whether m_conversionFrame exists is what
        // later tells WriteVideoFrame to convert uncompressed frames.
        FreePackedDIB(m_conversionFrame, 12);
        m_conversionFrame = nullptr;
        if (!AllocPackedDIB(m_conversionFrame, frameFormat->biWidth, std::abs(frameFormat->biHeight), 16, 12))
            return win::E_FAIL;
        uint8_t header[win::kBitmapInfoHeaderBytes];
        win::StoreBitmapInfoHeader(*frameFormat, header);
        // The caller's header replaces the allocated one, so the height keeps the caller's sign;
        // that is why later reads take its absolute value.
        std::memcpy(m_conversionFrame, header, sizeof header);
    }
    if (audioFormat)
        m_params.Set(44, audioFormat->nChannels == 1 ? 0 : 1);
    MpegOpenRecord record;
    record.frameFormat = frameFormat;
    record.audioFormat = audioFormat;
    record.hasAudio = audioFormat ? 1 : 0;
    // Points into the member's copy of the name, which does not depend on the caller's string
    // staying alive.
    record.fileName = m_outputName.c_str();
    record.audioWord4 = m_audioParams.Get(4);
    record.audioWord0 = m_audioParams.Get(0);
    record.frameMode = FrameMode();
    record.chapterStarts = &m_chapterStarts;
    record.chapterRate = m_chapterRate;
    int32_t result = OpenGoMotionEncoderEx(m_context, &record, &m_params);
    if (result == 0) {
        MpegParams scratch;
        if (GetGoMotionParamsEx(m_context, &scratch) == kMpegEncoderFailed)
            result = kMpegEncoderFailed;
    }
    if (result == kMpegEncoderFailed) {
        // Everything done so far is undone, and m_open stays false, so another Open can be tried.
        CloseGoMotionEncoder(m_context);
        FreePackedDIB(m_conversionFrame, 12);
        m_conversionFrame = nullptr;
        return win::E_FAIL;
    }
    m_open = true;
    // The buffers have the size of the last stream's frames, and FreeConvertedBuffer hands them
    // out without comparing sizes, so none may carry over.
    m_converted.clear();
    m_pipeline = std::make_unique<WriterPipeline>(kPipelineDepth);
    return win::S_OK;
}

win::HRESULT GoMotionExport::Close()
{
    // The frames and sound handed in are encoded first.
    m_pipeline.reset();
    // The jobs use the encoder and m_conversionFrame, so both are given up only after the pipeline
    // is gone.
    if (m_open)
        CloseGoMotionEncoder(m_context);
    m_open = false;
    FreePackedDIB(m_conversionFrame, 12);
    m_conversionFrame = nullptr;
    return win::S_OK;
}

// S_OK means the frame is queued, not encoded. An encoder error shows up inside a job, after this
// call has returned, and is reported by a later call through Failed().
win::HRESULT GoMotionExport::WriteVideoFrame(int32_t, int64_t, const PackedDIB* frame, int32_t* bytesWritten)
{
    if (!frame || !m_pipeline || m_pipeline->Failed())
        return win::E_FAIL;
    bool const convert = m_conversionFrame && DIBCompression(frame) == 0;
    int32_t const frameWidth = DIBWidth(frame);
    int32_t const frameHeight = std::abs(DIBHeight(frame));
    // Anything not uncompressed is taken as 16 bits a pixel, the size of YUY2, and goes to the
    // encoder as it is.
    int32_t const bitCount = DIBCompression(frame) == 0 ? 24 : 16;
    if (convert && frameWidth == DIBWidth(m_conversionFrame)
        && frameHeight == std::abs(DIBHeight(m_conversionFrame))) {
        // A frame of the encoder's size is converted here, straight from the
        // caller's rows, beside the encoding of the frames before it; the
        // encoder takes it in its turn, and the caller composes the next
        // frame into its buffer once this returns.
        std::shared_ptr<std::vector<uint8_t>> yuy2 = FreeConvertedBuffer();
        Rgb24ToYuy2(DIBBits(frame), yuy2->data(), frameWidth, frameHeight);
        // The job holds its own reference to the buffer, which keeps the use count above 1 and the
        // buffer out of FreeConvertedBuffer's reach until the job is destroyed.
        m_pipeline->Submit([this, yuy2](std::vector<uint8_t>&) {
            return CompressVideoFrame(m_context, yuy2->data(), 0, &m_statistics) >= 0;
        });
    } else {
        // The worker takes a copy of the frame's rows: the caller composes
        // the next frame meanwhile.
        std::vector<uint8_t> copy
            = m_pipeline->TakeBuffer(size_t(DIBRowStride(frameWidth, bitCount)) * size_t(frameHeight));
        std::memcpy(copy.data(), DIBBits(frame), copy.size());
        m_pipeline->Submit(
            [this, convert, frameWidth, frameHeight](std::vector<uint8_t>& rows) {
                const uint8_t* bits = rows.data();
                // Conversion inside the job happens only for frames whose size differs from the
                // encoder's. These jobs share the one m_conversionFrame, so each must finish
                // encoding before the next one starts.
                if (convert) {
                    int32_t const w = std::min(frameWidth, DIBWidth(m_conversionFrame));
                    int32_t const h = std::min(frameHeight, std::abs(DIBHeight(m_conversionFrame)));
                    Rgb24ToYuy2(bits, PackedDIBPixels(m_conversionFrame), w, h);
                    bits = PackedDIBPixels(m_conversionFrame);
                }
                return CompressVideoFrame(m_context, bits, 0, &m_statistics) >= 0;
            },
            std::move(copy));
    }
    ++m_frameCount;
    if (bytesWritten)
        *bytesWritten = 0;
    return win::S_OK;
}

// Needs m_conversionFrame, whose size sets that of a new buffer: 720 x 576 takes 1440 x 576 =
// 829440 bytes. The list grows only when every buffer in it is still in use.
std::shared_ptr<std::vector<uint8_t>> GoMotionExport::FreeConvertedBuffer()
{
    // Held only here: no job and no conversion uses it any more.
    for (const std::shared_ptr<std::vector<uint8_t>>& buffer : m_converted)
        if (buffer.use_count() == 1)
            return buffer;
    size_t const bytes = size_t(DIBRowStride(DIBWidth(m_conversionFrame), 16))
        * size_t(std::abs(DIBHeight(m_conversionFrame)));
    m_converted.push_back(std::make_shared<std::vector<uint8_t>>(bytes));
    return m_converted.back();
}

// Sound goes through the same queue as the frames, so it reaches the encoder in the order of the
// calls. A sample here is 4 bytes, a 16-bit value for each of two channels.
win::HRESULT GoMotionExport::WriteAudio(int32_t, int64_t, const int16_t* samples, int32_t sampleCount,
                                        int32_t* bytesWritten)
{
    if (samples && sampleCount > 0 && m_pipeline) {
        std::vector<uint8_t> copy = m_pipeline->TakeBuffer(size_t(sampleCount) * 4);
        std::memcpy(copy.data(), samples, copy.size());
        m_pipeline->Submit(
            [this](std::vector<uint8_t>& block) {
                MpegAudioRecord audio;
                audio.samples = reinterpret_cast<const int16_t*>(block.data());
                audio.byteCount = int32_t(block.size());
                CompressAudioFrame(m_context, &audio, &m_statistics);
                m_audioBytesTotal += audio.byteCount;
                // Worked out from the running total rather than added up per block, so block sizes
                // that are not whole frames lose nothing: at 7680 bytes a frame, 20000 bytes count
                // as 2 frames and the rest counts later.
                if (m_bytesPerFrame > 0)
                    m_statistics.audioFrames = static_cast<int32_t>(m_audioBytesTotal / m_bytesPerFrame);
                return true;
            },
            std::move(copy));
    }
    if (bytesWritten)
        *bytesWritten = 0;
    return win::S_OK;
}

win::HRESULT GoMotionExport::OpenAdvancedSettings(MpegEncoderSettings* settings)
{
    if (!settings)
        return win::E_FAIL;
    return win::E_ABORT;
}

IOVVideoExport* CreateGoMotionExport()
{
    return new GoMotionExport;
}

namespace {

    // A pair's chroma is 128 + f x (219 x blue or red sum - 255 x luma sum),
    // the luma values less 16 each, f = 0.5643 (blue) or 0.7133 (red) x
    // 112 / (255 x 219): BT.601's factors over the pair's summed colour
    // less its summed luma brought back to full range. f is held in 32
    // fractional bits and the product rounded half up, which gives for
    // every sum a pair can have the same byte as working the formula out in
    // doubles.
    constexpr int64_t kBlueFactor = 4860754; // 0.5643 x 112 / 55845 x 2^32
    // Both factors fit a signed 32-bit number, which RowToYuy2Avx2 relies on: its multiply reads
    // only the low 32 bits of each 64-bit lane.
    constexpr int64_t kRedFactor = 6144207; // 0.7133 x 112 / 55845 x 2^32

    // For two pixels of pure blue the colour sum is 510 and the luma sum 50: 219 x 510 - 255 x 50
    // = 98940, times the factor and shifted gives 112, so U is 240. For two white pixels the
    // difference is 0 and the result 128. The product needs 64 bits.
    inline uint8_t ChromaOfPair(int32_t colourSum, int32_t lumaSum, int64_t factor)
    {
        int64_t const difference = 219 * colourSum - 255 * lumaSum;
        auto const offset = int32_t((difference * factor + (int64_t(1) << 31)) >> 32);
        return Clamp(128 + offset, 16, 240);
    }

    // Pixel pair `s` (B G R B G R) to Y0 U Y1 V at `d`.
    inline void PairToYuy2(const uint8_t* s, uint8_t* d)
    {
        int const b0 = s[0], g0 = s[1], r0 = s[2], b1 = s[3], g1 = s[4], r1 = s[5];
        // The weights add up to 56284, so white gives 219 and black 0. The 16 is added only when
        // the byte is stored, because ChromaOfPair expects luma sums without it.
        int const y0 = (16829 * r0 + 33039 * g0 + 6416 * b0 + 32768) >> 16;
        int const y1 = (16829 * r1 + 33039 * g1 + 6416 * b1 + 32768) >> 16;
        d[0] = static_cast<uint8_t>(y0 + 16);
        d[1] = ChromaOfPair(b0 + b1, y0 + y1, kBlueFactor);
        d[2] = static_cast<uint8_t>(y1 + 16);
        d[3] = ChromaOfPair(r0 + r1, y0 + y1, kRedFactor);
    }

#if defined(__x86_64__) || defined(__i386__)
#define VISTREL_YUY2_X86 1
    // One row's pixels from the first on, four pairs at a time while 32
    // bytes can be read, in the integers PairToYuy2 uses; the last four
    // pairs there is room for start over the ones before where they do not
    // follow on (the same bytes again). Returns the pixels done.
    __attribute__((target("avx2"))) int32_t RowToYuy2Avx2(const uint8_t* row, uint8_t* out, int32_t width)
    {
        // Narrower rows are left wholly to the plain loop in Rgb24ToYuy2; for them `last` below
        // would be negative.
        if (width < 11)
            return 0;
        // Per 128-bit half (four pixels): blue, green and red widened.
        __m256i const blue = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0,
            -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
        // Adds 1 to the index bytes only. The -1 bytes must stay negative, as that is what makes
        // the shuffle write zeros there.
        __m256i const green = _mm256_add_epi8(blue,
            _mm256_setr_epi8(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0,
                0, 1, 0, 0, 0));
        __m256i const red = _mm256_add_epi8(green,
            _mm256_setr_epi8(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0,
                0, 1, 0, 0, 0));
        // Pair sums from the horizontal adds in pair order: 0 1 4 5 | 2 3 6 7.
        __m256i const pairOrder = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
        __m256i const evenOdd = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
        // Blue's factor for the four pairs' U, red's for their V.
        __m256i const factors = _mm256_setr_epi64x(kBlueFactor, kBlueFactor, kRedFactor, kRedFactor);
        __m256i const half = _mm256_set1_epi64x(int64_t(1) << 31);
        // The start of the final step, made even so that it falls on a pair. For width 720 it is
        // 708: the steps start at 0, 8 and so on to 704, then at 708, which redoes pixels 708 to
        // 711. The return value is 716, and the plain loop does the last 4 pixels.
        int32_t const last = (width - 11) & ~1;
        for (int32_t x = 0;; x = std::min(x + 8, last)) {
            const uint8_t* s = row + 3 * x;
            uint8_t* d = out + 2 * x;
            // The byte shuffle stays within each 128-bit half, so the second load starts 12 bytes
            // on, putting pixels 4 to 7 at the front of the upper half. A step reads 28 bytes,
            // though its 8 pixels take 24.
            __m256i const px = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12)), 1);
            __m256i const b = _mm256_shuffle_epi8(px, blue);
            __m256i const g = _mm256_shuffle_epi8(px, green);
            __m256i const r = _mm256_shuffle_epi8(px, red);
            // 33039 does not fit a signed 16-bit number, so the products are made in 32-bit lanes.
            __m256i y = _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(16829)),
                _mm256_mullo_epi32(g, _mm256_set1_epi32(33039)));
            y = _mm256_add_epi32(y, _mm256_mullo_epi32(b, _mm256_set1_epi32(6416)));
            y = _mm256_srai_epi32(_mm256_add_epi32(y, _mm256_set1_epi32(32768)), 16);
            // Blue sums of the four pairs beside their red sums, and the
            // luma sums twice.
            __m256i const colour = _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(b, r), pairOrder);
            __m256i const luma = _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(y, y), pairOrder);
            // 219 x colour + luma - 256 x luma is ChromaOfPair's difference, with a shift in place
            // of the multiplication by 255.
            __m256i const difference = _mm256_sub_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(colour, _mm256_set1_epi32(219)), luma),
                _mm256_slli_epi32(luma, 8));
            // Products of the even and the odd lanes; their upper halves
            // (after the rounding half) are the offsets from 128.
            __m256i const even = _mm256_add_epi64(_mm256_mul_epi32(difference, factors), half);
            __m256i const odd
                = _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(difference, 32), factors), half);
            // The odd products already have their upper halves in the odd 32-bit lanes, so only
            // the even ones are shifted down. The unsigned shift does no harm to negative offsets,
            // as all 32 bits of the upper half are kept.
            __m256i chroma = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
            chroma = _mm256_add_epi32(chroma, _mm256_set1_epi32(128));
            chroma = _mm256_max_epi32(chroma, _mm256_set1_epi32(16));
            chroma = _mm256_min_epi32(chroma, _mm256_set1_epi32(240));
            __m128i const u = _mm256_castsi256_si128(chroma), v = _mm256_extracti128_si256(chroma, 1);
            __m256i const split
                = _mm256_permutevar8x32_epi32(_mm256_add_epi32(y, _mm256_set1_epi32(16)), evenOdd);
            __m128i const y0 = _mm256_castsi256_si128(split), y1 = _mm256_extracti128_si256(split, 1);
            // Each 32-bit lane holds Y0, U, Y1 and V from its lowest byte up, which is their order
            // in memory on x86. No value exceeds 240, so none spills into its neighbour.
            __m128i const pixels = _mm_or_si128(_mm_or_si128(y0, _mm_slli_epi32(u, 8)),
                _mm_or_si128(_mm_slli_epi32(y1, 16), _mm_slli_epi32(v, 24)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), pixels);
            if (x == last)
                return last + 8;
        }
    }
#endif

} // namespace

// Both buffers use padded rows: a width of 720 takes 2160 bytes a row in and 1440 out. Pixels are
// handled in pairs, so the width is expected to be even.
void Rgb24ToYuy2(const uint8_t* rgb, uint8_t* yuy2, int32_t width, int32_t height)
{
    int64_t const srcStride = DIBRowStride(width, 24);
    int64_t const dstStride = DIBRowStride(width, 16);
#if defined(VISTREL_YUY2_X86)
    // The user's permission for the fast pixel paths is read at every call.
    bool const avx2 = Sse2KernelsAllowed() && __builtin_cpu_supports("avx2");
#endif
    for (int32_t row = 0; row < height; ++row) {
        // The source is stored bottom row first and the output top row first, so output row 0
        // reads the last source row.
        const uint8_t* s = rgb + (height - 1 - row) * srcStride;
        uint8_t* d = yuy2 + row * dstStride;
        int32_t x = 0;
#if defined(VISTREL_YUY2_X86)
        if (avx2)
            x = RowToYuy2Avx2(s, d, width);
#endif
        // Takes over where the vector path stopped, or does the whole row when x is still 0.
        for (; x + 1 < width; x += 2)
            PairToYuy2(s + 3 * x, d + 2 * x);
    }
}

} // namespace vistrel
