#include "imaging/FastMem.h"

#include "imaging/ProcessorFeatures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define VISTREL_HAVE_SSE2 1
#endif

namespace vistrel {

namespace {

constexpr size_t kPageBytes = 4096;
constexpr size_t kChunkBytes = 32;

#ifdef VISTREL_HAVE_SSE2

size_t HeadBytesToAlign(const void* destination)
{
    size_t const misalign = reinterpret_cast<uintptr_t>(destination) & 15;
    return misalign ? 16 - misalign : 0;
}

// One 32-byte chunk: two unaligned loads, two streaming stores to the aligned
// destination.
inline void StreamChunk(uint8_t* d, const uint8_t* s)
{
    __m128i const a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i const b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
}

void StreamingCopy(uint8_t* d, const uint8_t* s, size_t n)
{
    size_t const head = std::min(HeadBytesToAlign(d), n);
    for (size_t i = 0; i < head; ++i)
        *d++ = *s++;
    n -= head;

    while (n >= kPageBytes) {
        // Touch the source page, and the next one while a whole page follows,
        // so that their address translations are loaded before the prefetches.
        volatile uint8_t touch = s[0];
        if (n >= 2 * kPageBytes)
            touch = s[kPageBytes];
        (void)touch;
        for (size_t off = 0; off < kPageBytes; off += kChunkBytes)
            _mm_prefetch(reinterpret_cast<const char*>(s + off), _MM_HINT_NTA);
        for (size_t off = 0; off < kPageBytes; off += kChunkBytes)
            StreamChunk(d + off, s + off);
        d += kPageBytes;
        s += kPageBytes;
        n -= kPageBytes;
    }
    size_t const chunks = n / kChunkBytes;
    for (size_t i = 0; i < chunks; ++i)
        _mm_prefetch(reinterpret_cast<const char*>(s + i * kChunkBytes), _MM_HINT_NTA);
    for (size_t i = 0; i < chunks; ++i)
        StreamChunk(d + i * kChunkBytes, s + i * kChunkBytes);
    d += chunks * kChunkBytes;
    s += chunks * kChunkBytes;
    n -= chunks * kChunkBytes;
    for (size_t i = 0; i < n; ++i)
        d[i] = s[i];
    // The streaming stores are weakly ordered: make them visible before any
    // later store of this thread.
    _mm_sfence();
}

void StreamingZero(uint8_t* d, size_t n)
{
    size_t const head = std::min(HeadBytesToAlign(d), n);
    for (size_t i = 0; i < head; ++i)
        *d++ = 0;
    n -= head;
    __m128i const zero = _mm_setzero_si128();
    size_t const chunks = n / kChunkBytes;
    for (size_t i = 0; i < chunks; ++i) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), zero);
        d += kChunkBytes;
    }
    n -= chunks * kChunkBytes;
    for (size_t i = 0; i < n; ++i)
        d[i] = 0;
    _mm_sfence();
}

#endif

bool UseStreaming(size_t byteCount)
{
#ifdef VISTREL_HAVE_SSE2
    return byteCount >= kFastMemStreamingBytes && IsFastPathEnabled();
#else
    return false;
#endif
}

}  // namespace

void FastMemCopy(void* destination, const void* source, size_t byteCount) noexcept
{
    if (byteCount == 0)
        return;
    // The C library's copy is as fast as our streaming copy or faster at
    // every block size (64 KiB to 64 MiB, measured side by side in the
    // imaging benchmark): it switches to non-temporal stores itself for
    // blocks beyond the shared cache. So copies take it at every size.
    std::memcpy(destination, source, byteCount);
}

void StreamingMemCopy(void* destination, const void* source, size_t byteCount) noexcept
{
    if (byteCount == 0)
        return;
#ifdef VISTREL_HAVE_SSE2
    StreamingCopy(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), byteCount);
#else
    std::memcpy(destination, source, byteCount);
#endif
}

void FastMemZero(void* destination, size_t byteCount) noexcept
{
    // The block cannot be probed for access on this system; a null block is
    // the one invalid case we can see, and it clears nothing.
    if (!destination || byteCount == 0)
        return;
#ifdef VISTREL_HAVE_SSE2
    if (UseStreaming(byteCount)) {
        StreamingZero(static_cast<uint8_t*>(destination), byteCount);
        return;
    }
#endif
    std::memset(destination, 0, byteCount);
}

}  // namespace vistrel
