// The one way a driver scenario states what must hold: a failed check throws Failure, which
// ends the scenario and is printed as its FAIL line. A scenario that cannot run here throws
// Skipped. Where a failure is seen but nothing may throw (a destructor), NoteFailure records
// it and the scenario fails at its end.
#pragma once
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace driver {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct Skipped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

#define TS_CHECK(condition) ::driver::Check((condition), #condition, __FILE__, __LINE__)
#define TS_CHECK_EQ(actual, expected) ::driver::CheckEqual((actual), (expected), #actual, __FILE__, __LINE__)

void Check(bool condition, const char* text, const char* file, int line);
// A check whose failure is told in words of the scenario's own.
void Check(bool condition, const std::string& what);

std::string Describe(const std::string& value);
std::string Describe(long long value);
template <class A, class B>
void CheckEqual(const A& actual, const B& expected, const char* text, const char* file, int line) {
    if (actual == expected) return;
    throw Failure(std::string(file) + ":" + std::to_string(line) + ": " + text + " is " + Describe(actual) +
                  ", expected " + Describe(expected));
}

void NoteFailure(const std::string& what);
// The failures noted so far, one a line; empty when there is none.
const std::string& NotedFailures();

// How long the program under test may take to get somewhere, and how often to look.
constexpr DWORD kPatience = 30000;
constexpr DWORD kPoll = 50;

// Waits for what another process brings about; throws "gave up waiting: what" after kPatience.
void WaitUntil(const std::function<bool()>& condition, const std::string& what);

// Runs every case of a table even when one fails; throws one Failure naming each failed case.
template <class Case, class Run>
void ForEachCase(const Case* begin, const Case* end, const Run& run) {
    std::string failed;
    for (const Case* c = begin; c != end; ++c) {
        try {
            run(*c);
        } catch (const Failure& failure) {
            failed += std::string("\n  ") + c->name + ": " + failure.what();
        }
    }
    if (!failed.empty()) throw Failure("failed cases:" + failed);
}
template <class Case, size_t N, class Run>
void ForEachCase(const Case (&cases)[N], const Run& run) {
    ForEachCase(cases, cases + N, run);
}

}  // namespace driver
