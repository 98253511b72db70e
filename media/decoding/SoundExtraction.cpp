/*
 * Decodes a media file's sound piece by piece into a temporary WAVE file and moves it over the
 * target at the end. The length is unknown until the last piece, so a placeholder header is
 * written first, the samples follow, and the real header then overwrites the placeholder. The file
 * must be closed successfully before it takes the target's name. Errors and cancellation up to
 * that point go through `discard`, which removes the temporary file.
 */
#include "media/decoding/SoundExtraction.h"

#include "media/decoding/SoundDecoder.h"
#include "platform/AtomicWrite.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {

    // Closes the file on the early returns, where the result of fclose no longer matters.
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    /// Largest "data" chunk a RIFF file can describe.
    constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

    // Writes the lowest `bytes` bytes of `value`, lowest first, whatever the machine's byte order:
    // 0x1234 in two bytes becomes 34 12.
    void PutLe(uint8_t* at, uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            at[i] = uint8_t(value >> (8 * i));
    }

    /// The 44-byte header of a 16-bit PCM WAVE file.
    std::vector<uint8_t> ExtractionWaveHeader(int32_t channels, int32_t rate, uint32_t dataBytes)
    {
        std::vector<uint8_t> h(44, 0);
        std::copy_n("RIFF", 4, h.begin());
        // The RIFF size leaves out the first 8 of the 44 header bytes, hence 36 plus the samples.
        // kMaxDataBytes keeps this sum within 32 bits.
        PutLe(&h[4], 36 + dataBytes, 4);
        std::copy_n("WAVEfmt ", 8, h.begin() + 8);
        PutLe(&h[16], 16, 4);
        PutLe(&h[20], 1, 2); // PCM
        PutLe(&h[22], uint32_t(channels), 2);
        PutLe(&h[24], uint32_t(rate), 4);
        // Bytes per second: 44100 in stereo gives 44100 * 2 * 2 = 176400. The next field is the
        // size of one sample across all channels, here 4.
        PutLe(&h[28], uint32_t(rate * channels * 2), 4);
        PutLe(&h[32], uint32_t(channels * 2), 2);
        PutLe(&h[34], 16, 2);
        std::copy_n("data", 4, h.begin() + 36);
        PutLe(&h[40], dataBytes, 4);
        return h;
    }

} // namespace

SoundExtraction ExtractSoundToWave(const std::string& mediaPath, const std::string& wavePath,
                                   const SoundExtractionProgress& progress)
{
    SoundDecoder decoder;
    switch (decoder.Open(mediaPath)) {
    case SoundDecoder::Opened::Sound:
        break;
    case SoundDecoder::Opened::NoSound:
        return SoundExtraction::NoSound;
    case SoundDecoder::Opened::Failed:
        return SoundExtraction::Failed;
    }

    std::filesystem::path const target(wavePath);
    std::filesystem::path const temporary = CreateTemporaryBeside(target);
    if (temporary.empty())
        return SoundExtraction::Failed;
    // The error code overload keeps a failed removal from throwing, so the caller still gets
    // `result`.
    auto discard = [&](SoundExtraction result) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return result;
    };
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(temporary.c_str(), "wb"));
    if (!out)
        return discard(SoundExtraction::Failed);
    // Only the 44 bytes of room count here; the values in them are replaced after the last sample.
    std::vector<uint8_t> const placeholder = ExtractionWaveHeader(1, 1, 0);
    if (std::fwrite(placeholder.data(), 1, placeholder.size(), out.get()) != placeholder.size())
        return discard(SoundExtraction::Failed);

    uint64_t dataBytes = 0;
    // No real fraction is -1, so the first one is reported even if it is 0.
    int64_t reported = -1;
    std::vector<uint8_t> piece;
    while (true) {
        // Decode appends, so without this the earlier samples would be written again.
        piece.clear();
        SoundDecoder::Step const step = decoder.Decode(piece);
        if (step == SoundDecoder::Step::Failed)
            return discard(SoundExtraction::Failed);
        // Checked before writing, so the total always fits the header's 32-bit size field and the
        // cast below loses nothing.
        if (dataBytes + piece.size() > kMaxDataBytes)
            return discard(SoundExtraction::Failed);
        if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), out.get()) != piece.size())
            return discard(SoundExtraction::Failed);
        dataBytes += piece.size();
        if (step == SoundDecoder::Step::End)
            break;
        // Reported whenever the fraction moves, so that a stop is heard
        // soon also in long files.
        int64_t const done = decoder.FractionDone();
        if (progress && done != reported) {
            reported = done;
            if (!progress(done))
                return discard(SoundExtraction::Cancelled);
        }
    }
    // The answer still counts here: a false discards the finished samples and leaves the target
    // untouched.
    if (progress && !progress(0x10000))
        return discard(SoundExtraction::Cancelled);
    std::vector<uint8_t> const header = ExtractionWaveHeader(decoder.Channels(), decoder.Rate(), uint32_t(dataBytes));
    if (std::fseek(out.get(), 0, SEEK_SET) != 0
        || std::fwrite(header.data(), 1, header.size(), out.get()) != header.size())
        return discard(SoundExtraction::Failed);
    // Closing flushes buffered data, so a full disk may show only now. `release` keeps the deleter
    // from closing the file a second time.
    if (std::fclose(out.release()) != 0)
        return discard(SoundExtraction::Failed);
    if (!ReplaceWithTemporary(temporary, target))
        return SoundExtraction::Failed;
    return SoundExtraction::Written;
}

} // namespace vistrel
