// How much of a document the views show. The rich-text control takes time and memory for
// every character it holds (measured under Wine: some 15 us and 300 bytes a character of
// ordinary paragraphs, ten times that in table rows of one short cell), and it rewraps a line
// from its last hard break whenever text is added, so that a line's loading time and memory
// grow with the square of its length (a 25,000-character paragraph took 13 s and 200 MB, the
// same text broken every 700 characters 0.3 s and 29 MB). A document of many megabytes, or a
// binary file given as one, would keep the window from showing for minutes and take gigabytes.
// So a view reads a document only up to kMaxDocumentBytes, shows kMaxShownCharacters of it
// (some thirty pages, more than a package's read-me or licence holds, which load in a few
// seconds) followed by kCutNote, and breaks a line longer than kLongLine characters at its
// next blank, or at kLongLine + kLongWord without one. Ordinary documents are far shorter and
// come out exactly as written.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bounds {

inline constexpr size_t kMaxDocumentBytes = 16u << 20;
inline constexpr int32_t kMaxShownCharacters = 100000;
extern const std::string_view kCutNote;  // UTF-8; defined once, for the program's size
inline constexpr int kLongLine = 2048;
inline constexpr int kLongWord = 512;
inline constexpr int kMaxCellsInRow = 63;  // the control's limit: it drops further cells

// Calls `f` with each code point of kCutNote (all of them in the BMP).
template <class F>
void ForEachNoteCharacter(F f) {
    for (size_t at = 0; at < kCutNote.size();) {
        const auto lead = static_cast<unsigned char>(kCutNote[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
        uint32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
        for (size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(kCutNote[at + k]) & 0x3F);
        f(cp);
        at += length;
    }
}

// An RTF document as the control should get it: the same bytes when its shown text is within
// the bounds; otherwise a line longer than kLongLine gets a \line at its next blank (or after
// kLongLine + kLongWord characters), and the document is cut after kMaxShownCharacters with
// kCutNote in a paragraph of its own and its open groups closed. Text in destinations the
// control does not show (font and colour tables, pictures, objects, \* groups) and \bin data
// is passed over unchanged and uncounted.
std::string BoundRtf(std::string_view rtf);

// A plain text as the control should get it (UTF-16 units in `Char`): unchanged when it is
// within the bounds; otherwise a line longer than kLongLine has its next blank (one that
// does not end the line anyway) replaced by a line break, or gets one inserted after
// kLongLine + kLongWord characters, and the text is cut after kMaxShownCharacters (a
// CR LF pair counts once, as in the control) with kCutNote on a line of its own.
template <class Char>
std::basic_string<Char> BoundPlainText(std::basic_string_view<Char> text) {
    auto lineEnd = [](Char c) { return c == Char('\r') || c == Char('\n'); };
    auto highSurrogate = [](Char c) { return c >= Char(0xD800) && c <= Char(0xDBFF); };
    auto lowSurrogate = [](Char c) { return c >= Char(0xDC00) && c <= Char(0xDFFF); };
    static constexpr Char kBreak[] = {Char('\r'), Char('\n'), Char(0)};
    std::basic_string<Char> out;
    out.reserve(std::min<size_t>(text.size(), kMaxShownCharacters + kMaxShownCharacters / 256 + kCutNote.size() + 2));
    int32_t shown = 0;
    int line = 0;  // characters since the last hard break
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const Char c = text[i];
        const Char before = i > 0 ? text[i - 1] : Char(0);
        const bool pairTail = (c == Char('\n') && before == Char('\r')) || (lowSurrogate(c) && highSurrogate(before));
        if (shown >= kMaxShownCharacters && !pairTail) break;
        if (lineEnd(c)) {
            line = 0;
        } else if (line >= kLongLine && (c == Char(' ') || c == Char('\t')) && i + 1 < text.size() &&
                   !lineEnd(text[i + 1])) {
            out.append(kBreak);  // in the blank's place
            line = 0, ++shown;
            continue;
        } else if (line >= kLongLine + kLongWord && !pairTail) {
            out.append(kBreak);
            line = 0, ++shown;
        }
        if (!lineEnd(c)) ++line;
        if (c != Char('\n') || !pairTail) ++shown;
        out.append(1, c);
    }
    if (i == text.size()) return out;
    if (!lineEnd(out.back())) out.append(kBreak);
    ForEachNoteCharacter([&](uint32_t cp) { out.append(1, static_cast<Char>(cp)); });
    return out;
}

}  // namespace bounds
