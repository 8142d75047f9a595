#include "extraction/StartCommand.h"

#include <shellapi.h>

#include "platform/Os.h"
#include "platform/TextEncoding.h"

TCommandEnd StartCommand(const TSetupCommand& command, bool wait, HWND owner, const std::function<void()>& meanwhile) {
    const std::wstring program = text::Widen(command.Program), parameters = text::Widen(command.Parameters),
                       folder = text::Widen(command.Folder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No box of the shell's own: the run tells what went wrong, or logs it in a silent run.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    TCommandEnd end;
    if (!ShellExecuteExW(&info)) {
        end.Problem = os::ErrorText(GetLastError());
        return end;
    }
    end.Started = true;
    if (!info.hProcess) return end;  // handed to a program that was running already: nothing to wait for
    if (wait) {
        if (!meanwhile)
            WaitForSingleObject(info.hProcess, INFINITE);
        else
            while (MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
                meanwhile();
        DWORD code = 0;
        if (GetExitCodeProcess(info.hProcess, &code)) end.ExitCode = code;
    }
    CloseHandle(info.hProcess);
    return end;
}
