#include "paths/WindowsUpperCase.h"

#include <algorithm>
#include <iterator>

#include "paths/Utf8.h"

namespace {

struct TUpperRun {
    uint16_t first, last;
    int32_t distance;
    uint16_t step;  // 1: every unit of the run moves; 2: every second one (upper and lower alternate)
};

constexpr TUpperRun kRuns[] = {
#include "paths/WindowsUpperCaseTable.inc"
};

}  // namespace

uint16_t UpperCaseCodeUnit(uint16_t unit) {
    // The runs are sorted and do not overlap: the last run that starts at or before the unit.
    const TUpperRun* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), unit,
                                            [](uint16_t u, const TUpperRun& r) { return u < r.first; });
    if (run == std::begin(kRuns)) return unit;
    --run;
    if (unit > run->last || (unit - run->first) % run->step != 0) return unit;
    return static_cast<uint16_t>(unit + run->distance);
}

std::optional<std::string> UpperCaseUtf8(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        std::optional<uint32_t> c = DecodeUtf8(name, i);
        if (!c) return std::nullopt;
        EncodeUtf8(*c <= 0xFFFF ? UpperCaseCodeUnit(static_cast<uint16_t>(*c)) : *c, out);
    }
    return out;
}
