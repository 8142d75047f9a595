// Encoders of the two coded member methods, for the archive writer.
#pragma once
#include <string>
#include <string_view>

std::string EncodeRle(std::string_view data);  // method 1
std::string EncodeLzh(std::string_view data);  // method 2
// Behind the custom method: one zstd frame with its checksum (the archive's identifier "ZST"),
// and an LZMA stream with the x86 branch filter for programs ("LZM"). Both stay within the
// runtime's memory bounds (archive/CodecLimits.h).
std::string EncodeZstd(std::string_view data, int level);
std::string EncodeLzma(std::string_view data, int preset, bool x86);
// A Windows program or library (an MZ header pointing at a PE header): the x86 filter helps it.
bool LooksLikeProgram(std::string_view data);
