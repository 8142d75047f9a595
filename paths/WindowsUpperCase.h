// Letter case as Windows compares file names: every UTF-16 code unit is upper-cased on its own
// by the simple (one-to-one) case mapping, so é and É, σ, ς and Σ, д and Д are one name, while
// ß stays apart from SS and letters beyond the Basic Multilingual Plane (written as two code
// units) never fold. The table comes from the Unicode character database; a letter that an
// older system's table lacks still counts as folding, which errs toward refusing two names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The upper case of one UTF-16 code unit; the unit itself when it has none.
uint16_t UpperCaseCodeUnit(uint16_t unit);

// `name` read as UTF-8 with every code point of the Basic Multilingual Plane upper-cased as
// above; nothing when its bytes are not valid UTF-8.
std::optional<std::string> UpperCaseUtf8(const std::string& name);
