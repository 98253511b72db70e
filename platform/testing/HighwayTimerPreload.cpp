// Preloaded into the memcheck run's test process (scripts/memcheck), never
// linked into a program.
//
// Highway (libhwy, which FFmpeg brings in through libjxl) measures its
// timer's resolution in its own constructor, while the loader starts the
// process, with RDTSCP. valgrind decodes RDTSCP only where the processor
// lists it in its flags; on a processor that does not (some virtual
// machines), valgrind stops the process at that instruction before a single
// case runs. libhwy calls the function through its procedure linkage table,
// so a definition in a library loaded first takes its place: the
// resolution below is a fixed number of ticks, which only Highway's own
// benchmark timing would read. Nothing of ours or of FFmpeg's decoding
// depends on it, and every case runs under memcheck on every x86-64
// machine alike.
#include <cstdint>

namespace hwy::platform {

__attribute__((visibility("default"))) uint64_t TimerResolution();

uint64_t TimerResolution() { return 20; }

} // namespace hwy::platform
