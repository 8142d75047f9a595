// The scrambling of the passwords in PASSWORD.PAK; its own inverse.
#pragma once
#include <string>

// Byte i (from 1 to the length modulo 256) becomes itself XOR i; later bytes stay.
std::string Unscramble(std::string value);
