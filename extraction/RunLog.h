// The log of a run (/LOG=FILE): UTF-8 text with CR LF line ends, a first line that names the
// package, one line a package file and a last line with the exit code. Each line goes to the
// file as it happens, so that a run that ends abruptly leaves the lines up to that point.
//
//   package<TAB>C:\Downloads\app-setup.exe<TAB>Example App<TAB>2.1.0<TAB>2026-12-18 09:30:05
//   written<TAB>C:\Dest\a.txt
//   skipped<TAB>C:\Dest\b.txt<TAB>a file of that name is there
//   not written<TAB>C:\Dest\c.txt<TAB>access denied
//   message<TAB>Stopped by user!
//   command<TAB>"C:\Dest\setup.exe" /quiet<TAB>exit code 0
//   exit code<TAB>3
#pragma once
#include <functional>
#include <string>

#include "extraction/RunAnswers.h"
#include "platform/Os.h"

// Text in the system's 8-bit code page made UTF-8; the portable default reads Windows-1252
// (bytes it leaves undefined stand for the code points of the same value).
using TToUtf8 = std::function<std::string(const std::string&)>;
std::string Cp1252ToUtf8(const std::string& text);
// The program's text made UTF-8: unchanged for a UTF-8 package; otherwise read in the system's
// ANSI code page on Windows, and as Windows-1252 by the portable build.
std::string PackageTextToUtf8(const std::string& text);

// One line of the log, without its line end. Line breaks and tabs inside the texts become
// blanks, so that every entry stays one line of fields.
std::string RunLogFileLine(TFileOutcome outcome, const std::string& destination, const std::string& reason);
std::string RunLogMessageLine(const std::string& text);
// The first line: the package's file, its product name and version (empty when it has none),
// the time the run started (local, "YYYY-MM-DD hh:mm:ss").
std::string RunLogHeaderLine(const std::string& packageFile, const std::string& product, const std::string& version,
                             const std::string& started);
std::string RunLogCommandLine(const std::string& command, const std::string& outcome);
std::string RunLogExitLine(int exitCode);

class TRunLog {
public:
    // Creates the file, or empties one that is there; raises EFCreateError.
    explicit TRunLog(const std::string& path, TToUtf8 toUtf8 = PackageTextToUtf8);

    // Raises EWriteError when the line cannot be written.
    void File(TFileOutcome outcome, const std::string& destination, const std::string& reason = "");
    // What a run with windows would have shown in a message box.
    void Message(const std::string& text);
    // A line made by RunLogHeaderLine.
    void Header(const std::string& line) { WriteLine(line); }
    void Command(const std::string& command, const std::string& outcome);
    void Finish(int exitCode);

private:
    void WriteLine(const std::string& line);
    os::File file_;
    TToUtf8 toUtf8_;
};
