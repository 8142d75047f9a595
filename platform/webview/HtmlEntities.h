// Character references of HTML: the named entities (the classic set of 252 plus &apos;)
// and the numeric forms &#N; and &#xH;.
#pragma once
#include <cstdint>
#include <string_view>

// The code point of a named entity, 0 when the name is unknown (names are case-sensitive).
uint32_t NamedEntity(std::string_view name);

// A numeric reference's value mended the way browsers do: 0, surrogates and values past
// U+10FFFF become U+FFFD, 0x80..0x9F are read as Windows-1252.
uint32_t NumericEntity(uint32_t value);
