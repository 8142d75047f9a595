#include "builder/Encoders.h"

#include "platform/Exceptions.h"

std::string EncodeLzh(std::string_view) { throw Exception("LZH encoder not available yet"); }
