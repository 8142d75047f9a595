// The version resource (VS_VERSIONINFO) that Explorer's Details tab and the version API read.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <cstddef>
#include <string>

struct VersionStrings {
    std::string productName, productVersion, company, description, copyright;  // UTF-8
    bool Empty() const {
        return productName.empty() && productVersion.empty() && company.empty() && description.empty() && copyright.empty();
    }
};

// "1", "1.2", "1.2.3" or "1.2.3.4", each part 0 to 65535; missing parts are 0.
std::optional<std::array<uint16_t, 4>> ParseVersionNumber(const std::string& text);

// The longest text of the version information, in UTF-16 code units: its blocks give their
// lengths in 16 bits, and six texts of this length (the product name stands for the file
// description too) with their keys still fit in the 65,535 bytes of the outermost one.
constexpr size_t kLongestVersionText = 4096;

// The resource bytes: fixed file information from the product version (file and product
// alike), and the strings in a US English, Unicode string table. Raises EBuildError for a text
// longer than kLongestVersionText.
std::string VersionResource(const VersionStrings& strings);

// UTF-8 to UTF-16 code units; bytes that are not UTF-8 are taken as Latin-1 characters.
std::u16string Utf16(const std::string& text);
