#include "payload/Relaunch.h"

#include "payload/ExeMod.h"
#include "paths/Dirs.h"
#include "platform/Os.h"
#include "platform/StringList.h"

namespace {

bool IsReadOnly(uint32_t attributes) {
    return attributes != os::kInvalidAttributes && (attributes & os::kAttrReadOnly) != 0;
}

// Deletes the file, trying again every 10 ms while another process still runs from it and
// clearing its read-only bit on the way. True once the file is gone (also when it never
// existed); false when it is still there after the wait limit.
bool DeleteWhenFree(TRelaunchHost& host, const std::string& path) {
    const uint32_t started = host.TickCount();
    for (;;) {
        if (host.RemoveFile(path) || !host.FileExists(path)) return true;
        uint32_t attributes = host.GetAttributes(path);
        if (IsReadOnly(attributes)) host.SetAttributes(path, attributes ^ os::kAttrReadOnly);
        if (static_cast<uint32_t>(host.TickCount() - started) >= kRelaunchWaitLimitMs) return false;
        PumpWait(host, 10);
    }
}

// A read-only medium: run a copy from the Windows drive instead, where the program's own
// folder can be written.
void Relocate(TRelaunchHost& host, const std::string& exe) {
    const char drive = host.WindowsDriveLetter();
    if (drive == '\0') return;  // nowhere to go: carry on from the medium
    const std::string name = FilePart(exe);
    const std::string folder = std::string(1, drive) + ":\\" + name;
    const std::string copy = folder + "\\" + name;
    // The copy itself unable to lose its read-only bit would start itself without end.
    if (os::SameFileName(copy, exe)) return;
    if (!host.FileExists(copy)) {
        host.MakeDirectory(folder);
        host.SaveImageToFile(copy);
    }
    host.Start(copy, "");
    if (host.Ended()) return;
    host.Terminate();
}

void DeleteRelayCopy(TRelaunchHost& host, const std::string& exe) {
    if (!DeleteWhenFree(host, kRelayFileName)) {
        host.Warn("The file " + FolderPart(exe) + kRelayFileName + " is still in use and could not be deleted.");
        return;
    }
    host.RemoveFile(kRelayFileName);
}

void RewriteProgram(TRelaunchHost& host) {
    const std::string target = host.FirstParameter();
    if (target.empty()) {  // nothing to rewrite
        host.Terminate();
        return;
    }
    host.LoadOwnImage();
    if (!DeleteWhenFree(host, target)) {
        host.Warn("The file " + target + " is still in use and could not be replaced.");
        host.Terminate();
        return;
    }
    host.SaveLoadedImageToFile(target);
    host.Start(target, kDeleteRelayParameter);
    host.Terminate();
}

}  // namespace

void RunRelaunchProtocol(TRelaunchHost& host) {
    const std::string exe = host.ExeName();
    host.SetCurrentDir(FolderPart(exe));
    const uint32_t attributes = host.GetAttributes(exe);
    if (IsReadOnly(attributes)) {
        // A branded package runs from anywhere as it is.
        if (host.HeaderByte(static_cast<int32_t>(kBrandedByteOffset) + 1) == 0) return;
        host.SetAttributes(exe, attributes ^ os::kAttrReadOnly);
        if (IsReadOnly(host.GetAttributes(exe))) Relocate(host, exe);
        if (host.Ended()) return;
    }
    if (host.FirstParameter() == kDeleteRelayParameter) DeleteRelayCopy(host, exe);
    if (UpperCaseAscii(FilePart(exe)) == "TEMP0A0.EXE") RewriteProgram(host);
}

void PumpWait(TRelaunchHost& host, int32_t ms) {
    const uint32_t started = host.TickCount();
    while (static_cast<uint32_t>(host.TickCount() - started) < static_cast<uint32_t>(ms)) host.ProcessMessages();
}

std::string CommandLineParameter(const std::string& commandLine, int index) {
    size_t at = 0;
    for (int word = 0;; ++word) {
        while (at < commandLine.size() && static_cast<unsigned char>(commandLine[at]) <= ' ') ++at;
        if (at == commandLine.size()) return std::string();
        std::string text;
        bool quoted = false;
        for (; at < commandLine.size(); ++at) {
            char c = commandLine[at];
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
                break;
            } else {
                text += c;
            }
        }
        if (word == index) return text;
    }
}
