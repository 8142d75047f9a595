// The version resource (VS_VERSIONINFO) that Explorer's Details tab and the version API read.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct VersionStrings {
    std::string productName, productVersion, company, description, copyright;  // UTF-8
    bool Empty() const {
        return productName.empty() && productVersion.empty() && company.empty() && description.empty() && copyright.empty();
    }
};

// "1", "1.2", "1.2.3" or "1.2.3.4", each part 0 to 65535; missing parts are 0.
std::optional<std::array<uint16_t, 4>> ParseVersionNumber(const std::string& text);

// The resource bytes: fixed file information from the product version (file and product
// alike), and the strings in a US English, Unicode string table.
std::string VersionResource(const VersionStrings& strings);

// UTF-8 to UTF-16 code units; bytes that are not UTF-8 are taken as Latin-1 characters.
std::u16string Utf16(const std::string& text);
