// The start-up relaunch protocol: lets a program rewrite or move its own executable file.
//
// Three branches run before the main window exists:
//   - a read-only file that is not a branded package and cannot be made writable is copied
//     to <Windows drive>:\<name>\<name> and started from there;
//   - started with "deltemp", the program deletes the relay copy "temp0a0.exe" beside it;
//   - run as TEMP0A0.EXE (any case), the relay copy waits for the file named by its first
//     parameter to be free, writes its own image over it and starts it with "deltemp".
// The last two are the handshake that replaces a program's file while it is not running.
//
// The logic talks to the system only through TRelaunchHost, so every branch can be played
// through with a file system and processes that exist only in memory.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Longest a relaunch wait goes on before it gives up with a warning.
constexpr uint32_t kRelaunchWaitLimitMs = 60000;
// The relay copy's file name, as the deltemp role deletes it.
inline constexpr const char* kRelayFileName = "temp0a0.exe";
inline constexpr const char* kDeleteRelayParameter = "deltemp";

class TRelaunchHost {
public:
    virtual ~TRelaunchHost() = default;

    virtual std::string ExeName() = 0;         // full path of the program's own file
    virtual std::string FirstParameter() = 0;  // empty when there is none
    virtual uint8_t HeaderByte(int32_t n) = 0;
    virtual char WindowsDriveLetter() = 0;     // '\0' when the Windows folder is unknown

    virtual bool SetCurrentDir(const std::string& path) = 0;
    virtual uint32_t GetAttributes(const std::string& path) = 0;  // os::kInvalidAttributes if none
    virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    virtual bool RemoveFile(const std::string& path) = 0;
    virtual bool MakeDirectory(const std::string& path) = 0;

    virtual void LoadOwnImage() = 0;
    virtual void SaveImageToFile(const std::string& path) = 0;        // loads the image when empty
    virtual void SaveLoadedImageToFile(const std::string& path) = 0;  // the buffer as it stands

    // Opens the file through the shell, shown normally; the outcome is not looked at.
    virtual void Start(const std::string& file, const std::string& parameters) = 0;
    // True once a started copy has run to its end in this process's stead: the protocol stops
    // there, and so does the process.
    virtual bool Ended() { return false; }
    // Asks the program to end once its message loop runs; start-up goes on until then.
    virtual void Terminate() = 0;
    virtual uint32_t TickCount() = 0;
    virtual void ProcessMessages() = 0;
    virtual void Warn(const std::string& text) = 0;
};

// Runs the three branches in order; leaves the program's folder as the current folder.
void RunRelaunchProtocol(TRelaunchHost& host);

// Busy-waits until ms milliseconds have passed on the tick count (wrap-around is harmless),
// letting window messages through meanwhile.
void PumpWait(TRelaunchHost& host, int32_t ms);

// The index-th word of a command line (0 is the program), split at blanks outside double
// quotes with the quotes dropped, as the class library's parameter access does.
std::string CommandLineParameter(const std::string& commandLine, int index);

// Once-per-process guard of the unit's initialization and finalization: the
// initialization counts down and runs its body only from 0, the finalization counts up and
// runs its body only on getting back to 0.
class TUnitCounter {
public:
    bool EnterInitialization() { return count_-- == 0; }
    bool EnterFinalization() { return ++count_ == 0; }

private:
    int count_ = 0;
};

// What the relaunch protocol needs of the switches the process was started with and of its
// log; the protocol reads neither itself.
class TRelaunchSwitches {
public:
    virtual ~TRelaunchSwitches() = default;
    // The first word after the program's name on its command line; empty when there is none.
    virtual std::string FirstParameter() const = 0;
    // The switches again, for a copy of the program that runs the same way; "" when none.
    virtual std::string PassedOn() const = 0;
    virtual bool Any() const = 0;     // whether any switch was given
    virtual bool Silent() const = 0;  // no box: the log keeps the text
    virtual void Log(const std::string& text) = 0;
    // The process ends before any run with `exitCode`: the log, opened if need be, says so.
    virtual void EndLog(int exitCode) = 0;
};

// The unit's start-up: the relaunch protocol with the program's own host, once per process.
// The exit code when the process ends here: the code of the relocated copy it waited for,
// or, after a file error shown in the standard error box (or logged), FilesNotWritten;
// nothing when the program goes on.
std::optional<int> InitializeExeMod(TRelaunchSwitches& switches);
// Releases the image buffer, once per process.
void FinalizeExeMod();
