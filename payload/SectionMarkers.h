// The words and bytes that lay a section out in a package:
//   start word, name, 0xB6, data, end word, name
// The words must never occur in our own image, so this unit keeps them only in lower case and
// upper-cases them at run time.
#pragma once
#include <cstddef>
#include <string>

constexpr char kSectionNameTerminator = '\xB6';

// The longest section name: four times the system's path limit, so that a package path too
// long for the destination still reaches the run, which reports it, while no name is long
// enough to make lookups costly. A start word whose terminator lies further on has no name, a
// longer name is never looked up, and the builder refuses it; this keeps every lookup linear
// in the file.
constexpr size_t kMaxSectionNameLength = 1024;

// The marker words as they appear in a package, built at run time from lower-case text.
const std::string& StartMarker();
const std::string& EndMarker();
