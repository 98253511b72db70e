// The spectral editor's preset reader ("fftfilt.tfi" with its curves in
// "fftfilt.tfix"): the editor's curves made as on opening, then the preset
// loaded. The settings text is the input up to the first zero byte, the
// curve file the rest.

#include "fuzz/FuzzSupport.h"
#include "Dsp/spectral/SpectralEditSettings.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vistrel;
    fuzz::EnsureEngine();
    const uint8_t* const end = data + size;
    const uint8_t* const zero = std::find(data, end, uint8_t(0));
    const uint8_t* const curves = zero == end ? end : zero + 1;
    std::string const tfi = fuzz::WriteInput("fftfilt.tfi", data, size_t(zero - data));
    std::filesystem::path const folder = std::filesystem::path(tfi).parent_path();
    std::ofstream(folder / "fftfilt.tfix", std::ios::binary)
        .write(reinterpret_cast<const char*>(curves), std::streamsize(end - curves));

    ApplySpectralDefaults(kSpectralDrawableFilter);
    ResizeSpectralCurves();
    LoadSpectralPreset(folder.string(), nullptr);
    FreeSpectralBuffers();
    return 0;
}
