#pragma once
// Stops the program's clock for as long as it lives, so that two saves of
// the same project carry the same time and compare byte for byte even when
// a second passes between them.

#include "platform/Clock.h"

#include <cstdint>

namespace vistrel::testing {

class FrozenClock {
public:
    explicit FrozenClock(int64_t secondsSince1970 = 1700000000) { SetClockForTests(secondsSince1970); }
    ~FrozenClock() { SetClockForTests(std::nullopt); }
    FrozenClock(const FrozenClock&) = delete;
    FrozenClock& operator=(const FrozenClock&) = delete;
};

}  // namespace vistrel::testing
