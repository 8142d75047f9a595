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
#include <string>

#include "extraction/RunAnswers.h"
#include "platform/Os.h"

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
    // Creates the file, or empties one that is there; raises EFCreateError. The program's texts
    // are UTF-8 already (TextEncoding.h) and go to the file as they are.
    explicit TRunLog(const std::string& path);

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
};
