// The switches of an unattended start, and the relaunch protocol's own parameters beside
// them.
//
// Switches begin with "/" and their names ignore letter case:
//   /S                   silent: no window, dialog or message box
//   /D=FOLDER            the destination
//   /O=rename|overwrite|skip   what a name clash does
//   /NORUN               open and run nothing after the run
//   /PASSWORDS=FILE      lines tried as the package and per-file passwords
//   /LOG=FILE            a UTF-8 log of the run
//   /?                   the switches in a message box
// The line is split as the class library splits it: at blanks outside double quotes, with
// the quotes dropped. A folder or file name holding blanks is quoted, or runs unquoted up to
// the next switch (no name can hold a "/"), so that the usual /D=C:\Program Files\App as
// the last switch works. Words that are not switches are left to the relaunch protocol ("deltemp"
// as the first parameter, or the relay's first parameter) or ignored, as they always were.
#pragma once
#include <string>

#include "extraction/ClashAnswer.h"
#include "platform/Exceptions.h"

// A switch that is unknown, malformed or given twice; the message says which.
TS_DECLARE_EXCEPTION(EBadCommandLine, Exception);

struct TCommandLine {
    bool Silent = false;
    bool HasDestination = false;
    std::string Destination;
    bool HasClashAnswer = false;
    TClashAnswer ClashAnswer = TClashAnswer::Rename;  // the clash dialog's default answer
    bool NoRun = false;
    std::string PasswordsFile;  // empty: none
    std::string LogFile;        // empty: none
    bool ShowHelp = false;
    // The first parameter when the relaunch protocol reads it: "deltemp", or in the relay
    // role the file to rewrite. Empty otherwise.
    std::string ProtocolParameter;

    bool operator==(const TCommandLine&) const = default;
};

// The relay copy's program name (any letter case), which gives the program the relay role.
inline constexpr const char* kRelayProgramName = "TEMP0A0.EXE";

// Parses a whole command line (its first word is the program). `relayRole`: the program
// runs as the relay copy, whose first parameter must name the file to rewrite by its full
// path (never a switch). Raises EBadCommandLine.
TCommandLine ParseCommandLine(const std::string& commandLine, bool relayRole);

// The files the switches name, once made full: raises EBadCommandLine when the relay's file to
// rewrite is not there, or when the log would be written over the passwords file.
void CheckSwitchFiles(const TCommandLine& commandLine, bool relayRole);

// Whether the line holds /S, read word by word even when the line as a whole is bad: a silent
// start shows no box for a bad command line either.
bool AsksSilence(const std::string& commandLine);

// The file and folder names made full by `fullPath` once, at start-up, before anything changes
// the current folder (the program runs from its own folder, package loading from the temporary
// one): relative names, drive-relative ones (C:foo, C:) and rooted ones (\foo) mean what they
// meant where the program was started, and a copy started elsewhere finds the same files.
void MakePathsAbsolute(TCommandLine& commandLine, std::string (*fullPath)(const std::string&));
// The same against `folder`, a full path, as the folder the program was started in: a
// drive-relative name on its drive goes below it, one on another drive below that drive's root.
void MakePathsAbsolute(TCommandLine& commandLine, const std::string& folder);
// `path` made full against the full path `folder`, as MakePathsAbsolute(folder) takes it.
std::string FullPathAgainst(const std::string& path, const std::string& folder);

// The switches again, for a copy of the program that the relaunch protocol starts
// (relocation, relay), so that it runs the same way; "" when none was given. Values that
// hold blanks are quoted; the destination comes last.
std::string SwitchesFor(const TCommandLine& commandLine);

// The text that /? shows.
std::string CommandLineHelp();
