// Character sets of HTML documents: which one a document is written in (byte order mark,
// the server's declaration, a meta tag, or else a default: Windows-1252, or UTF-8 for the
// document of a package whose texts are UTF-8) and its conversion to UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class HtmlCharset { Windows1252, Utf8, Utf16LE, Utf16BE };

// utf-8 and its aliases give Utf8, utf-16 labels their byte order; every other label,
// known or not, is read as Windows-1252 (a superset of Latin-1 and ASCII).
HtmlCharset HtmlCharsetFromLabel(std::string_view label);

// `declared` is the charset a server sent with the document (empty when none); `fallback`
// is taken when nothing in or about the document names one.
HtmlCharset DetectHtmlCharset(std::string_view bytes, std::string_view declared,
                              HtmlCharset fallback = HtmlCharset::Windows1252);

// Valid UTF-8 without the byte order mark; undecodable bytes become U+FFFD.
std::string DecodeHtmlToUtf8(std::string_view bytes, HtmlCharset charset);

void AppendUtf8(std::string& out, uint32_t codePoint);
// The code point starting at `pos` (advanced past it); U+FFFD for a broken sequence.
uint32_t NextUtf8(std::string_view text, size_t& pos);
// The Unicode value of a Windows-1252 byte.
uint32_t Windows1252ToUnicode(uint8_t byte);
