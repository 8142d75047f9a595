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

// Parses a whole command line (its first word is the program). `relayRole`: the program
// runs as the relay copy, whose first parameter names the file to rewrite whatever it looks
// like. Raises EBadCommandLine.
TCommandLine ParseCommandLine(const std::string& commandLine, bool relayRole);

// Relative file and folder names made full against `folder` (the folder the program was
// started in), so that a copy started elsewhere finds the same files.
void MakePathsAbsolute(TCommandLine& commandLine, const std::string& folder);

// The switches again, for a copy of the program that the relaunch protocol starts
// (relocation, relay), so that it runs the same way; "" when none was given. Values that
// hold blanks are quoted; the destination comes last.
std::string SwitchesFor(const TCommandLine& commandLine);

// The text that /? shows.
std::string CommandLineHelp();
