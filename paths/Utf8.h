// UTF-8 byte sequences, for names that may be read in that code page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The code point of the sequence at `i`, advancing `i` past it; nothing (and `i` unchanged)
// for bytes that are not a shortest-form sequence of a code point other than a surrogate.
std::optional<uint32_t> DecodeUtf8(const std::string& text, size_t& i);

// Appends the sequence of code point `c`.
void EncodeUtf8(uint32_t c, std::string& out);
