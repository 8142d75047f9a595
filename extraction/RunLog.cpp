#include "extraction/RunLog.h"

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"

namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char16_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return text;
}

const char* OutcomeName(TFileOutcome outcome) {
    switch (outcome) {
    case TFileOutcome::Skipped: return "skipped";
    case TFileOutcome::NotWritten: return "not written";
    case TFileOutcome::Written: break;
    }
    return "written";
}

}  // namespace

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text)
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte));
    return out;
}

std::string PackageTextToUtf8(const std::string& text) {
    if (text::CurrentEncoding() == text::Encoding::Utf8) return text;
#ifdef _WIN32
    return text::ToUtf8(text);  // a plain package's bytes are in the system's ANSI code page, whichever it is
#else
    return Cp1252ToUtf8(text);
#endif
}

std::string RunLogFileLine(TFileOutcome outcome, const std::string& destination, const std::string& reason) {
    std::string line = std::string(OutcomeName(outcome)) + "\t" + OneLine(destination);
    if (outcome != TFileOutcome::Written) line += "\t" + OneLine(reason);
    return line;
}

std::string RunLogMessageLine(const std::string& text) { return "message\t" + OneLine(text); }

std::string RunLogHeaderLine(const std::string& packageFile, const std::string& product, const std::string& version,
                             const std::string& started) {
    return "package\t" + OneLine(packageFile) + "\t" + OneLine(product) + "\t" + OneLine(version) + "\t" + started;
}

std::string RunLogCommandLine(const std::string& command, const std::string& outcome) {
    return "command\t" + OneLine(command) + "\t" + OneLine(outcome);
}

std::string RunLogExitLine(int exitCode) { return "exit code\t" + std::to_string(exitCode); }

TRunLog::TRunLog(const std::string& path, TToUtf8 toUtf8) : file_(os::File::Create(path)), toUtf8_(std::move(toUtf8)) {}

void TRunLog::File(TFileOutcome outcome, const std::string& destination, const std::string& reason) {
    WriteLine(RunLogFileLine(outcome, destination, reason));
}

void TRunLog::Message(const std::string& text) { WriteLine(RunLogMessageLine(text)); }

void TRunLog::Command(const std::string& command, const std::string& outcome) {
    WriteLine(RunLogCommandLine(command, outcome));
}

void TRunLog::Finish(int exitCode) { WriteLine(RunLogExitLine(exitCode)); }

void TRunLog::WriteLine(const std::string& line) {
    const std::string bytes = toUtf8_(line) + "\r\n";
    if (file_.Write(bytes.data(), bytes.size()) != bytes.size()) throw EWriteError("Stream write error");
}
