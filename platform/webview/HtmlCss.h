// The small part of CSS and of the legacy presentational attributes that documents use for
// colour, size and family of text.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/StringList.h"

struct RgbColor {
    uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const RgbColor&) const = default;
};

// "#rgb", "#rrggbb", "rrggbb" (legacy attributes), "rgb(r, g, b)" with numbers or
// percentages, or one of the common colour names.
std::optional<RgbColor> ParseHtmlColor(std::string_view text);

// A CSS font-size in half-points, given the size in effect (also in half-points): lengths in
// pt, px, em, ex and %, the keywords xx-small..xx-large, smaller and larger.
std::optional<int> ParseCssFontSize(std::string_view text, int currentHalfPoints);

// A legacy font size attribute: 1..7, or +n / -n relative to 3.
std::optional<int> ParseFontSizeAttribute(std::string_view text);
// Half-points of the legacy sizes 1..7.
int LegacyFontHalfPoints(int size);

// The first family of a font-family list or face attribute, quotes removed; the generic
// families become a face that Windows has.
std::string FirstFontFamily(std::string_view list);

// Calls `declaration(property, value)` for each "property: value" of an inline style;
// the property comes in lower case, the value trimmed and without "!important".
void ForEachCssDeclaration(std::string_view style,
                           const std::function<void(std::string_view, std::string_view)>& declaration);

std::string_view TrimAscii(std::string_view text);
