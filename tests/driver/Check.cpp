/*
 * Turns a failed condition into a thrown Failure, or collects it as a line in one string shared by
 * the whole process when it is noted instead of thrown.
 */
#include "tests/driver/Check.h"

namespace driver {
namespace {

std::string& Noted() {
    static std::string noted;
    return noted;
}

}  // namespace

void Check(bool condition, const char* text, const char* file, int line) {
    if (!condition) throw Failure(std::string(file) + ":" + std::to_string(line) + ": check failed: " + text);
}

void Check(bool condition, const std::string& what) {
    if (!condition) throw Failure(what);
}

std::string Describe(const std::string& value) { return "\"" + value + "\""; }
std::string Describe(long long value) { return std::to_string(value); }

void NoteFailure(const std::string& what) { Noted() += what + "\n"; }
const std::string& NotedFailures() { return Noted(); }

void WaitUntil(const std::function<bool()>& condition, const std::string& what) {
    // The condition is tried before the first sleep, so one that already holds costs nothing;
    // 30000 / 50 gives 600 sleeps before the Failure.
    for (DWORD waited = 0; !condition(); waited += kPoll) {
        if (waited >= kPatience) throw Failure("gave up waiting: " + what);
        Sleep(kPoll);
    }
}

}  // namespace driver
