#include "window/TempFiles.h"

#include "platform/Exceptions.h"
#include "platform/Os.h"

std::string TempFolder() { return os::TempPath(); }

std::string NewTempFileName() {
    std::string name = os::MakeTempFile(TempFolder(), "abc");
    if (name.empty()) throw Exception("GetTempFileName API failed." + os::ErrorText(os::LastError()));
    return name;
}
