// Encoders of the two coded member methods, for the archive writer.
#pragma once
#include <string>
#include <string_view>

std::string EncodeRle(std::string_view data);  // method 1
std::string EncodeLzh(std::string_view data);  // method 2
