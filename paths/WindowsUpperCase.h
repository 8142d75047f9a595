// Letter case as Windows compares file names: every UTF-16 code unit is upper-cased on its own
// by the simple (one-to-one) case mapping, so é and É, σ and Σ, д and Д are one name, while ß
// stays apart from SS and letters beyond the Basic Multilingual Plane (written as two code
// units) never fold. The table is the Unicode character database's simple upper case. The
// system's own tables leave out a few letters whose capital lowercases to another letter (final
// sigma, micro sign, dotless i, long s, the title-case digraphs, Greek symbol forms); the file
// system's upper-case table of a volume may fold some of them, so they fold here too: two names
// that might be one file are refused rather than one overwriting the other at the user's.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The upper case of one UTF-16 code unit; the unit itself when it has none.
uint16_t UpperCaseCodeUnit(uint16_t unit);

// `name` read as UTF-8 with every code point of the Basic Multilingual Plane upper-cased as
// above; nothing when its bytes are not valid UTF-8.
std::optional<std::string> UpperCaseUtf8(const std::string& name);
