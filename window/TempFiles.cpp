#include "window/TempFiles.h"

#include "platform/Exceptions.h"
#include "platform/Os.h"

std::string TempFolder() { return os::TempPath(); }

std::string NewTempFileName() {
    std::string name = os::MakeTempFile(TempFolder(), "abc");
    if (name.empty()) throw Exception("GetTempFileName API failed." + os::ErrorText(os::LastError()));
    return name;
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("\\/:") == std::string::npos;
}

std::string TTempFiles::Make(const std::string& suffix) {
    if (suffix.empty()) {
        paths_.push_back(NewTempFileName());
        return paths_.back();
    }
    // The system's unique name reserves the stem while the suffixed name is tried; a
    // suffixed name already taken (by an older start) keeps its stem reserved, so the next
    // try gets another one. The reservations go once a free name is found.
    std::vector<std::string> reserved;
    struct Release {
        std::vector<std::string>& names;
        ~Release() {
            for (const std::string& name : names) os::RemoveFile(name);
        }
    } release{reserved};
    for (;;) {
        reserved.push_back(NewTempFileName());
        std::string path = reserved.back() + suffix;
        if (os::GetAttributes(path) != os::kInvalidAttributes) continue;
        os::File::Create(path);
        paths_.push_back(path);
        return path;
    }
}

void TTempFiles::Remove(const std::string& path) {
    for (auto it = paths_.begin(); it != paths_.end(); ++it) {
        if (*it != path) continue;
        os::RemoveFile(path);
        // One that could not be deleted now is tried again at the end.
        if (!os::FileExists(path)) paths_.erase(it);
        return;
    }
}

void TTempFiles::RemoveAll() {
    for (const std::string& path : paths_) os::RemoveFile(path);
    paths_.clear();
}
