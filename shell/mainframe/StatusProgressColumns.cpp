#include "shell/mainframe/StatusProgressColumns.h"

namespace vistrel {

std::optional<int> ProgressColumn(int64_t p, int64_t lo, int64_t hi, int left, int right)
{
    int const width = right - left - 2;
    if (width <= 0 || lo == hi || p > hi)
        return std::nullopt;
    if (hi > lo)
        return left + 1 + int(double(p - lo) * width / double(hi - lo));
    return int(left + 1 - (lo - p) * width / (hi - lo));
}

std::optional<int> PointerProgressColumn(int64_t position, int64_t start, int64_t end, int left, int right)
{
    int64_t const width = right - left - 2;
    if (width <= 0)
        return std::nullopt;
    int64_t const span = end - start;
    int64_t step = -1;
    if (span > width)
        step = span / width;
    else if (span > 0)
        step = 1;
    else if (span < -width)
        step = span / width;
    if (step > 0)
        return int(left + 1 + (position - start) / step);
    return int(left + 1 - (start - position) / step);
}

std::vector<int> ColumnsToInvert(int x, int last)
{
    std::vector<int> columns;
    if (x == last)
        return columns;
    if (x - last < 2) {
        columns.push_back(x);
        return columns;
    }
    for (int c = last + 1; c <= x; ++c)
        columns.push_back(c);
    return columns;
}

}  // namespace vistrel
