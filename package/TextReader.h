// Reads the control sections' text files the way the runtime always has: lines ended by CR LF
// (a lone CR or LF ends a line too), Ctrl+Z (0x1A) or the physical end ending the file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Exceptions.h"

class TTextReader {
public:
    explicit TTextReader(std::string content) : content_(std::move(content)) {}
    // Raises EFOpenError when the file cannot be opened.
    static TTextReader FromFile(const std::string& path);

    bool Eof() const;
    // The rest of the current line, without its line end; the next read starts on the next line.
    std::string ReadLine();
    // Skips blanks, control characters and empty lines, reads one number (decimal, or
    // hexadecimal after "$", "x", "X", "0x", "0X", optionally signed; at most its first 32
    // characters count) and skips the rest of its line. 0 at the end of the file; raises
    // EInOutError "Invalid numeric format" for anything else.
    int32_t ReadIntegerLine();

    // Where the next read starts (0-based byte offset). Once Eof() holds, a position short of
    // the content's size means a Ctrl+Z ended the file early: the bytes from there on are
    // never read.
    size_t Position() const { return position_; }
    size_t Size() const { return content_.size(); }

private:
    void SkipLineEnd();
    std::string content_;
    size_t position_ = 0;
};

// The value of a whole text as an integer in the same notation; false when it is none.
bool TryParseInteger(const std::string& text, int32_t& value);

// A writer of control texts refuses a line the reader would not give back as written.
TS_DECLARE_EXCEPTION(EControlTextError, Exception);

// True when `text`, written as one line with its CR LF, reads back as exactly `text` and
// leaves nothing unread: no CR, no LF and no Ctrl+Z in it.
bool ReadsBackAsLine(const std::string& text);

// 1-based number of the line that holds byte `position` of `content` (lines as the reader
// splits them).
int LineNumberAt(const std::string& content, size_t position);
