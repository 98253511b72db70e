#pragma once
// What the kernel says about the first processor (/proc/cpuinfo): an
// account of the processor that does not come from our own identification.

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace vistrel::testing {

struct KernelCpuInfo {
    bool read = false;  ///< false where /proc/cpuinfo has no x86 entry
    std::string vendor;
    int family = 0;     ///< the full family number as the kernel prints it
    std::set<std::string> flags;
};

inline KernelCpuInfo ReadKernelCpuInfo()
{
    KernelCpuInfo info;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    bool vendorSeen = false, familySeen = false, flagsSeen = false;
    while (std::getline(in, line) && !(vendorSeen && familySeen && flagsSeen)) {
        size_t const colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(key.find_last_not_of(" \t") + 1);
        std::string const value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (key == "vendor_id" && !vendorSeen) {
            info.vendor = value;
            vendorSeen = true;
        } else if (key == "cpu family" && !familySeen) {
            info.family = std::stoi(value);
            familySeen = true;
        } else if (key == "flags" && !flagsSeen) {
            std::istringstream words(value);
            for (std::string w; words >> w;)
                info.flags.insert(w);
            flagsSeen = true;
        }
    }
    info.read = vendorSeen && familySeen && flagsSeen;
    return info;
}

}  // namespace vistrel::testing
