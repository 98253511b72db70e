// The RIFF layer: every chunk of a file walked as the readers walk them,
// lists entered, a little of each chunk read, the search flags tried.

#include "fuzz/FuzzSupport.h"
#include "platform/win/Mmio.h"

namespace {

void Walk(win::HMMIO file, win::MMCKINFO* parent, int depth)
{
    for (int count = 0; count < 256; ++count) {
        win::MMCKINFO chunk {};
        if (win::mmioDescend(file, &chunk, parent, 0) != 0)
            return;
        uint8_t bytes[64];
        win::mmioRead(file, bytes, sizeof bytes);
        bool const list = chunk.ckid == win::FOURCC_RIFF || chunk.ckid == win::FOURCC_LIST;
        if (list && depth < 8) {
            win::mmioSeek(file, int64_t(chunk.dwDataOffset) + 4, win::MMIO_SEEK_SET);
            Walk(file, &chunk, depth + 1);
        }
        if (win::mmioAscend(file, &chunk, 0) != 0)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const path = vistrel::fuzz::WriteInput("input.riff", data, size);
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    win::HMMIO file = win::mmioOpen(path.c_str(), win::MMIO_READ);
    if (!file)
        return 0;
    Walk(file, nullptr, 0);

    // The searches the readers use: a form by type, a chunk inside it.
    win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
    win::MMCKINFO form {};
    form.fccType = win::MakeFourCC('W', 'A', 'V', 'E');
    if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0) {
        win::MMCKINFO chunk {};
        chunk.ckid = win::MakeFourCC('d', 'a', 't', 'a');
        if (win::mmioDescend(file, &chunk, &form, win::MMIO_FINDCHUNK) == 0)
            win::mmioAscend(file, &chunk, 0);
        win::MMCKINFO list {};
        list.fccType = win::MakeFourCC('I', 'N', 'F', 'O');
        win::mmioDescend(file, &list, &form, win::MMIO_FINDLIST);
    }
    win::mmioClose(file);
    return 0;
}
