/*
 * Hands out the encoding meter and makes its log file on first need; s_opened keeps later calls
 * from emptying the file again until CloseJpgPerformanceLog clears it.
 */
#include "media/ovv/JpgPerformanceLog.h"

#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "video/PerformanceMeter.h"

#include <fstream>
#include <string>

namespace vistrel {

namespace {

    bool s_opened = false;

} // namespace

CFilePerformanceMeter* JpgEncodingLog()
{
    if (!Settings().JpgLogging)
        return nullptr;
    if (!s_opened) {
        std::string const path = (ProgramFolder() / "JpgPerformance.log").string();
        {
            // The block ends before Reopen so that this line is written and the stream closed
            // before the meter takes over the file.
            std::ofstream created(path, std::ios::trunc);
            created << "using IJG for every processor except AMD Athlon...\n";
        }
        JpgEncodingMeter().Reopen(path.c_str());
        s_opened = true;
    }
    return &JpgEncodingMeter();
}

void CloseJpgPerformanceLog()
{
    JpgEncodingMeter().Reopen(nullptr);
    s_opened = false;
}

} // namespace vistrel
