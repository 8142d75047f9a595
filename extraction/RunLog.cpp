/*
 * Builds the log's lines as tab-separated fields and writes them out. The free functions only
 * format text, while TRunLog adds the line end and does the writing, so the format can be used
 * without a file. The first field names the kind of entry.
 */
#include "extraction/RunLog.h"

#include "platform/Exceptions.h"

namespace {

// Works byte by byte, which leaves UTF-8 intact, since these three characters never occur inside a
// longer sequence. A CR LF pair becomes two blanks.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return text;
}

const char* OutcomeName(TFileOutcome outcome) {
    switch (outcome) {
    case TFileOutcome::Skipped: return "skipped";
    case TFileOutcome::NotWritten: return "not written";
    // Leaves the switch for the final return, which gives the function a result on every path.
    case TFileOutcome::Written: break;
    }
    return "written";
}

}  // namespace

std::string RunLogFileLine(TFileOutcome outcome, const std::string& destination, const std::string& reason) {
    std::string line = std::string(OutcomeName(outcome)) + "\t" + OneLine(destination);
    // A written file has no third field, even when a reason is passed in.
    if (outcome != TFileOutcome::Written) line += "\t" + OneLine(reason);
    return line;
}

std::string RunLogMessageLine(const std::string& text) { return "message\t" + OneLine(text); }

std::string RunLogHeaderLine(const std::string& packageFile, const std::string& product, const std::string& version,
                             const std::string& started) {
    // The start time goes in as given, so the caller must pass it without tabs or line breaks.
    return "package\t" + OneLine(packageFile) + "\t" + OneLine(product) + "\t" + OneLine(version) + "\t" + started;
}

std::string RunLogCommandLine(const std::string& command, const std::string& outcome) {
    return "command\t" + OneLine(command) + "\t" + OneLine(outcome);
}

std::string RunLogExitLine(int exitCode) { return "exit code\t" + std::to_string(exitCode); }

TRunLog::TRunLog(const std::string& path) : file_(os::File::Create(path)) {}

void TRunLog::File(TFileOutcome outcome, const std::string& destination, const std::string& reason) {
    WriteLine(RunLogFileLine(outcome, destination, reason));
}

void TRunLog::Message(const std::string& text) { WriteLine(RunLogMessageLine(text)); }

void TRunLog::Command(const std::string& command, const std::string& outcome) {
    WriteLine(RunLogCommandLine(command, outcome));
}

void TRunLog::Finish(int exitCode) { WriteLine(RunLogExitLine(exitCode)); }

// Text and line end go out in one write; a short count is raised as an error.
void TRunLog::WriteLine(const std::string& line) {
    const std::string bytes = line + "\r\n";
    if (file_.Write(bytes.data(), bytes.size()) != bytes.size()) throw EWriteError("Stream write error");
}
