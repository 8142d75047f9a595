// The main-window and extraction scenarios drive the real program with the suites' common
// driver library (tests/driver): TS_SCENARIO(name) { ... context ... } registers one.
#pragma once
#include "tests/driver/Program.h"
#include "tests/driver/Scenario.h"

namespace gui {
using namespace driver;
}  // namespace gui
