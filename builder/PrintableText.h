// Bytes from a description or a package, fit to be printed in a message: a control byte, or
// a byte that is not part of a UTF-8 sequence, shows as \xNN, so that no message can move the
// cursor, clear the screen or break its line, and every byte stays visible.
#pragma once
#include <string>

std::string PrintableText(const std::string& bytes);
