// Reads a settings text file the way the package builder writes it: lines ended by CR LF
// (a lone CR or LF ends a line too), Ctrl+Z or the physical end ending the file.
#pragma once
#include <cstdint>
#include <string>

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

private:
    void SkipLineEnd();
    std::string content_;
    size_t position_ = 0;
};

// The value of a whole text as an integer in the same notation; false when it is none.
bool TryParseInteger(const std::string& text, int32_t& value);
