/*
 * Stores each exception's message as its own string, independent of the caller's buffer.
 */
#include "platform/Exceptions.h"

Exception::Exception(const char* message) : message_(message) {}

Exception::Exception(std::string message) : message_(std::move(message)) {}
