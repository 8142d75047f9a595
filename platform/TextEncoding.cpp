#include "platform/TextEncoding.h"

namespace text {

namespace {
Encoding g_encoding = Encoding::Ansi;
}

void SetEncoding(Encoding encoding) { g_encoding = encoding; }
Encoding CurrentEncoding() { return g_encoding; }

}  // namespace text
