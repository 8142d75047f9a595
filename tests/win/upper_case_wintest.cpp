// The builder's table of letter case against the system's own: every code unit the system
// upper-cases, the table upper-cases to the same capital.
#include <gtest/gtest.h>

#include <windows.h>

#include "paths/WindowsUpperCase.h"

TEST(UpperCaseCodeUnit, FoldsEveryUnitTheSystemFoldsToTheSameCapital) {
    using Upcase = WCHAR(WINAPI*)(WCHAR);
    const auto upcase = reinterpret_cast<Upcase>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlUpcaseUnicodeChar")));
    ASSERT_NE(upcase, nullptr);
    int systemFolds = 0, tableFolds = 0;
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const auto u = static_cast<WCHAR>(unit);
        const WCHAR system = upcase(u);
        if (UpperCaseCodeUnit(u) != u) ++tableFolds;
        if (system == u) continue;
        ++systemFolds;
        EXPECT_EQ(UpperCaseCodeUnit(u), system) << std::hex << unit;
    }
    // The table folds a few more (see paths/WindowsUpperCase.h); never fewer.
    EXPECT_GE(tableFolds, systemFolds);
    std::printf("the system folds %d code units, the table %d\n", systemFolds, tableFolds);
}
