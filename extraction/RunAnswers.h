// What became of a package file: shared by the run, the host that answers its questions in
// advance, and the log that records the outcome.
#pragma once
#include "extraction/ClashAnswer.h"

enum class TFileOutcome { Written, Skipped, NotWritten };

// Why a file was skipped by the user's (or the switches') own choice.
namespace skip_reason {
inline constexpr const char* kFileThere = "a file of that name is there";
inline constexpr const char* kNoPassword = "its password was not given";
}  // namespace skip_reason
