// The WAVE reader: the input imported as a wave project in memory, as an HD
// project, or opened in place as a file-backed track (chosen by its length),
// every sample read back through the sample pointers, then closed.

#include "fuzz/FuzzSupport.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/wave/SoundImport.h"

#include <vector>

namespace {

void ReadEverySample(vistrel::ProjektInfo* project)
{
    std::vector<float> buffer(4096);
    for (vistrel::ListNode* node = vistrel::FirstNode(&project->tracks); node; node = vistrel::NextNode(node)) {
        auto* track = reinterpret_cast<vistrel::SampleInfo*>(node);
        vistrel::VPointer* in = vistrel::CreateSamplePointer(track, 0, vistrel::kPointerRead, __FILE__, __LINE__);
        if (!in)
            continue;
        for (int64_t at = 0; at < track->length; at += int64_t(buffer.size()))
            if (vistrel::ReadFloatSamples(in, buffer.data(), int64_t(buffer.size())) <= 0)
                break;
        vistrel::FreeVPointer(in, __FILE__, __LINE__);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vistrel::fuzz::EnsureEngine();
    std::string const path = vistrel::fuzz::WriteInput("input.wav", data, size);
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    int const mode = int(size % 3);
    vistrel::Settings().MaxWaveLen = mode == 1 ? 64 : 1 << 24;
    vistrel::ProjektInfo* project = mode == 2
        ? vistrel::OpenProjektFile(path, 1, vistrel::kOpenWaveFile, win::MMIO_READ)
        : vistrel::ImportFileAsProjekt(path, 0, nullptr, 120.0, 0);
    if (project)
        ReadEverySample(project);
    vistrel::fuzz::CloseAllProjekts();
    vistrel::fuzz::ClearHDFolder();
    return 0;
}
