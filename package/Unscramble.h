// The scrambling of the passwords in PASSWORD.PAK; its own inverse.
#pragma once
#include <string>

// Byte i (from 1 to the length modulo 256) becomes itself XOR i; later bytes stay.
std::string Unscramble(std::string value);

// The builder scrambles with the same operation, which is its own inverse.
inline std::string Scramble(std::string value) { return Unscramble(std::move(value)); }
