// Scenarios of a driver suite: functions registered by name with TS_SCENARIO(name). One
// driver program holds a suite; `DRIVER NAME PROGRAM OUTDIR` runs the scenario NAME against
// PROGRAM (the program under test) and prints "PASS NAME", "FAIL NAME: why" or
// "SKIP NAME: why"; the exit code is 0, 1 or 77 (skipped). The CMake function
// ts_add_scenarios registers every TS_SCENARIO of a suite's sources as one test.
#pragma once
#include "tests/driver/Check.h"
#include "tests/driver/Context.h"

namespace driver {

using ScenarioFunction = void (*)(Context&);
struct ScenarioRegistration {
    ScenarioRegistration(const char* name, ScenarioFunction function);
};

}  // namespace driver

#define TS_SCENARIO(name)                                                                \
    static void Scenario_##name(::driver::Context&);                                     \
    static ::driver::ScenarioRegistration registration_##name(#name, Scenario_##name); \
    static void Scenario_##name([[maybe_unused]] ::driver::Context& context)
