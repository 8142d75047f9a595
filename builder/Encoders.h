// Encoders of the two coded member methods, for the archive writer.
#pragma once
#include <string>
#include <string_view>
#include <vector>

std::string EncodeRle(std::string_view data);  // method 1
std::string EncodeLzh(std::string_view data);  // method 2
// Behind the custom method: one zstd frame with its checksum (the archive's identifier "ZST"),
// and an LZMA stream with the x86 branch filter for programs ("LZM"). Both stay within the
// runtime's memory bounds (archive/CodecLimits.h).
std::string EncodeZstd(std::string_view data, int level);
std::string EncodeLzma(std::string_view data, int preset, bool x86);
// The same as one stream over `parts`, for a block (archive/BlockReader.h): for each part the
// stream's bytes that came out while it went in, the last part's with the stream's end (an
// LZMA stream's first with its filter byte and properties).
std::vector<std::string> EncodeZstdStream(const std::vector<std::string_view>& parts, int level);
std::vector<std::string> EncodeLzmaStream(const std::vector<std::string_view>& parts, int preset, bool x86);
// x86 code: a Windows program or library (an MZ header pointing at a PE header), or an ELF file
// for i386 or x86-64; the x86 filter helps it.
bool LooksLikeProgram(std::string_view data);
