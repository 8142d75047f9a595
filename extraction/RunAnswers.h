// What a name clash does and what became of a package file: shared by the run, the command
// line that answers its questions in advance, and the log that records the outcome.
#pragma once

enum class TClashAnswer { Rename, Overwrite, Skip };
enum class TFileOutcome { Written, Skipped, NotWritten };

// Why a file was skipped by the user's (or the switches') own choice.
namespace skip_reason {
inline constexpr const char* kFileThere = "a file of that name is there";
inline constexpr const char* kNoPassword = "its password was not given";
}  // namespace skip_reason
