#include "app/FaultExit.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "extraction/UnattendedHost.h"
#include "payload/ExeMod.h"
#include "platform/TextEncoding.h"
#include "extraction/ExitCode.h"

namespace {

// The handlers run with no caller to pass it: the state of the start that installed them
// (none before: no switch, no log).
TUnattended* g_unattended = nullptr;

[[noreturn]] void EndWith(const std::string& text, TExitCode code) {
    if (TUnattended* unattended = g_unattended) {
        try {
            if (unattended->Any() && !unattended->LogOpen()) unattended->OpenLog();
        } catch (...) {  // the exit code still tells
        }
        unattended->LogMessage(text);
        unattended->FinishLog(code);
    }
    if (!g_unattended || !g_unattended->Silent()) {
        // A request to end that waits (a package that is not branded) would take the box down unseen.
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        MessageBoxW(nullptr, text::Widen(text).c_str(), L"Trovesmith", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }
    ExitProcess(static_cast<UINT>(code));
}

// The system reports a page of a mapped file that cannot be read as an in-page error; Wine,
// for a file cut short, as an access violation at that address.
bool InPackageView(const EXCEPTION_RECORD& record) {
    if (record.ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return false;
    if (record.NumberParameters < 2) return false;
    const std::string_view view = ImageBuffer();
    const ULONG_PTR start = reinterpret_cast<ULONG_PTR>(view.data());
    const ULONG_PTR address = record.ExceptionInformation[1];
    return !view.empty() && address >= start && address - start < view.size();
}

std::string Hex(DWORD value) {
    std::string digits(8, '0');
    for (int i = 8; i-- > 0; value >>= 4) digits[static_cast<size_t>(i)] = "0123456789ABCDEF"[value & 15];
    return digits;
}

LONG WINAPI OnUnhandledFault(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (InPackageView(record)) EndWith(kPackageUnreadableText, TExitCode::DamagedPackage);
    EndWith("The program stopped at a fault (exception " + Hex(record.ExceptionCode) +
                "). Some files may not have been extracted.",
            TExitCode::FilesNotWritten);
}

}  // namespace

void InstallFaultExit(TUnattended& unattended) {
    g_unattended = &unattended;
    // No box of the system's in a silent run (a crash report, a drive that is not ready);
    // the setting passes to what the run starts, which runs silently too.
    if (unattended.Silent()) SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(OnUnhandledFault);
}

void EndAfterUncaughtException() {
    EndWith("The program stopped at an error that nothing handled. Some files may not have been extracted.",
            TExitCode::FilesNotWritten);
}
