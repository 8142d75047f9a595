// UTF-8 byte sequences, for names that may be read in that code page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code point of the sequence at `i`, advancing `i` past it; nothing (and `i` unchanged)
// for bytes that are not a shortest-form sequence of a code point other than a surrogate.
std::optional<uint32_t> DecodeUtf8(const std::string& text, size_t& i);

// Appends the sequence of code point `c`.
void EncodeUtf8(uint32_t c, std::string& out);

// Why bytes are not UTF-8, so that a message can say what to put right.
enum class TUtf8FaultKind {
    StrayContinuation,  // a continuation byte (0x80-0xBF) with no lead byte before it
    NeverUsed,          // 0xF8-0xFF, which no sequence holds
    CutShort,           // a lead byte without all the continuation bytes it announces
    Overlong,           // a longer sequence than the code point needs
    Surrogate,          // U+D800-U+DFFF, half of a UTF-16 pair, no character
    BeyondUnicode,      // above U+10FFFF
};

struct TUtf8Fault {
    size_t offset;   // of the first byte of the faulty sequence
    size_t length;   // its bytes: the lead byte and the continuation bytes that follow it
    TUtf8FaultKind kind;
    uint32_t value;  // the code point the bytes spell (Overlong, Surrogate, BeyondUnicode)
};

// The first place where `text` is not UTF-8; nothing when all of it is.
std::optional<TUtf8Fault> FindUtf8Fault(std::string_view text);
inline bool IsUtf8(std::string_view text) { return !FindUtf8Fault(text); }

// The fault's bytes, each shown as \xNN, and what is wrong with them, for example
// "\xC0\xAF is an overlong form of U+002F".
std::string DescribeUtf8Fault(std::string_view text, const TUtf8Fault& fault);
