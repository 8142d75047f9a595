// The trovesmith command line: one function per command, given the arguments after the
// command word. Each writes its results to out and reports failures by exception.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

TS_DECLARE_EXCEPTION(ECommandLineError, Exception);
TS_DECLARE_EXCEPTION(EUnsafeMemberPath, Exception);
TS_DECLARE_EXCEPTION(EVerifyFailed, Exception);

using Arguments = std::vector<std::string>;

void SectionsCommand(const Arguments& args, std::FILE* out);
void SectionCommand(const Arguments& args, std::FILE* out);
void ListCommand(const Arguments& args, std::FILE* out);
void ExpandCommand(const Arguments& args, std::FILE* out);
void BuildCommand(const Arguments& args, std::FILE* out);
void VerifyCommand(const Arguments& args, std::FILE* out);

