// The BMP reader of the picture core, and the conversion to 24 bits of what
// it accepts.

#include "fuzz/FuzzSupport.h"
#include "imaging/BmpConvert.h"
#include "imaging/BmpFile.h"
#include "imaging/PackedDIB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vistrel::fuzz::EnsureEngine();
    vistrel::BmpPicture picture;
    if (vistrel::ReadBmp(std::span<const uint8_t>(data, size), picture) != vistrel::BmpStatus::Ok)
        return 0;
    if (vistrel::PackedDIB* converted = vistrel::ConvertDIBTo24(picture.header, picture.pixels))
        vistrel::FreeFrameDIB(converted);
    return 0;
}
