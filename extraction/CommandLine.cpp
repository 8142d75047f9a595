/*
 * Turns a command line into a TCommandLine and back again. Parsing first splits the line into
 * words that remember their place in it, then reads switches one by one, going back to the raw
 * line for unquoted paths with blanks. Making paths absolute comes next, since CheckSwitchFiles
 * compares and looks up the files by the names it is given. SwitchesFor writes the switches in a
 * form that ParseCommandLine reads back.
 */
#include "extraction/CommandLine.h"

#include <set>
#include <vector>

#include "platform/Os.h"
#include "platform/StringList.h"

namespace {

struct Word {
    std::string text;  // quotes dropped
    size_t begin = 0;  // where it stands in the line
    size_t end = 0;
    bool quoted = false;
};

// Blanks and control characters outside double quotes separate words; the quotes go. The
// same split as the relaunch protocol's parameter access.
std::vector<Word> SplitWords(const std::string& line) {
    std::vector<Word> words;
    size_t at = 0;
    for (;;) {
        while (at < line.size() && static_cast<unsigned char>(line[at]) <= ' ') ++at;
        if (at == line.size()) return words;
        Word word;
        word.begin = at;
        bool inQuotes = false;
        for (; at < line.size(); ++at) {
            char c = line[at];
            // A quote only toggles the state, so /D="C:\My Files"\App is one word, /D=C:\My
            // Files\App. An unclosed quote runs to the end of the line, and "" alone still makes
            // an empty word.
            if (c == '"') {
                inQuotes = !inQuotes;
                word.quoted = true;
            } else if (!inQuotes && static_cast<unsigned char>(c) <= ' ') {
                break;
            } else {
                word.text += c;
            }
        }
        word.end = at;
        words.push_back(std::move(word));
    }
}

// Tests the text after the quotes are gone, so a quoted "/S" is a switch too.
bool IsSwitch(const Word& word) { return !word.text.empty() && word.text[0] == '/'; }

std::string WithoutQuotes(const std::string& text) {
    std::string result;
    for (char c : text)
        if (c != '"') result += c;
    return result;
}

bool HasBlank(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ') return true;
    return false;
}

// The quotes go round the whole word, switch name included, as in "/LOG=C:\My Logs\a.txt";
// SplitWords drops them again.
std::string Quoted(const std::string& word) { return HasBlank(word) ? "\"" + word + "\"" : word; }

bool HasDrive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// C:\... or \\server\share\...: a path that means the same wherever the program runs.
bool IsFullPath(const std::string& path) {
    // Four characters are the least: "C:\" alone names no file and fails, "C:\a" passes.
    const bool drive = path.size() >= 4 && HasDrive(path) && path[2] == '\\' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const bool network = path.size() >= 5 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\';
    return drive || network;
}

std::string Below(const std::string& folder, const std::string& path) {
    if (path.empty()) return folder;
    return folder.empty() || folder.back() == '\\' ? folder + path : folder + "\\" + path;
}

const char* ClashAnswerName(TClashAnswer answer) {
    switch (answer) {
    case TClashAnswer::Overwrite: return "overwrite";
    case TClashAnswer::Skip: return "skip";
    case TClashAnswer::Rename: break;
    }
    return "rename";
}

}  // namespace

TCommandLine ParseCommandLine(const std::string& commandLine, bool relayRole) {
    const std::vector<Word> words = SplitWords(commandLine);
    TCommandLine result;
    std::set<std::string> seen;
    // words[0] is the program itself, so the first parameter is words[1] and two words are needed.
    if (relayRole) {
        // The relay rewrites the file its first word names: that must be a file's full path,
        // never a switch, or it would delete and rewrite whatever a switch happens to spell.
        if (words.size() < 2 || IsSwitch(words[1]) || !IsFullPath(words[1].text))
            throw EBadCommandLine("This program is a relay copy (" + std::string(kRelayProgramName) +
                                  "): its first parameter must be the full path of the program to rewrite.");
    }
    for (size_t i = 1; i < words.size(); ++i) {
        const Word& word = words[i];
        // "deltemp" is matched in this letter case and in first place only; elsewhere it is an
        // ignored word.
        if (i == 1 && (relayRole || word.text == "deltemp")) {
            result.ProtocolParameter = word.text;
            continue;
        }
        if (!IsSwitch(word)) continue;  // never had a meaning; still has none

        // Without an equals sign, find gives npos and the substr below takes the whole word as the
        // name.
        const size_t equals = word.text.find('=');
        const bool hasValue = equals != std::string::npos;
        const std::string name = UpperCaseAscii(word.text.substr(0, equals));
        std::string value = hasValue ? word.text.substr(equals + 1) : std::string();
        if (name != "/S" && name != "/NORUN" && name != "/?" && name != "/O" && name != "/D" && name != "/PASSWORDS" &&
            name != "/LOG")
            throw EBadCommandLine("Unknown switch " + word.text + ". /? lists the switches.");
        // Names are in upper case by now, so /s and /S count as the same switch.
        if (!seen.insert(name).second) throw EBadCommandLine("The switch " + name + " is given twice.");

        if (name == "/S" || name == "/NORUN" || name == "/?") {
            if (hasValue) throw EBadCommandLine("The switch " + name + " takes no value: " + word.text);
            if (name == "/S") result.Silent = true;
            if (name == "/NORUN") result.NoRun = true;
            if (name == "/?") result.ShowHelp = true;
            continue;
        }
        if (name == "/O") {
            const std::string answer = UpperCaseAscii(value);
            // A bare /O fails here, as does /O= with nothing after it.
            if (!hasValue || (answer != "RENAME" && answer != "OVERWRITE" && answer != "SKIP"))
                throw EBadCommandLine("The switch /O= takes rename, overwrite or skip: " + word.text);
            result.HasClashAnswer = true;
            result.ClashAnswer = answer == "OVERWRITE" ? TClashAnswer::Overwrite
                                 : answer == "SKIP"    ? TClashAnswer::Skip
                                                       : TClashAnswer::Rename;
            continue;
        }
        // An unquoted path runs on over blanks up to the next switch: no file or folder name
        // can hold a "/".
        if (hasValue && !word.quoted) {
            size_t last = i;
            while (last + 1 < words.size() && !IsSwitch(words[last + 1])) ++last;
            // An unquoted word's text matches the line character for character, so `equals` is
            // also an offset from word.begin. For /D=C:\Program Files\App /NORUN, the word ends at
            // "Program", `last` moves on to "Files\App", and the slice from the line is C:\Program
            // Files\App with its blanks as typed.
            const size_t from = word.begin + equals + 1;
            value = WithoutQuotes(commandLine.substr(from, words[last].end - from));
            // Steps over the words the path has taken in, so the loop goes on at the next switch.
            i = last;
        }
        if (name == "/D") {
            if (value.empty()) throw EBadCommandLine("The switch /D= needs a folder, as in /D=C:\\Folder.");
            result.HasDestination = true;
            result.Destination = value;
        } else {
            // Only /LOG and /PASSWORDS get here. Without an equals sign the value is empty, so the
            // bare switch is refused as well.
            if (value.empty()) throw EBadCommandLine("The switch " + name + "= needs a file name.");
            (name == "/LOG" ? result.LogFile : result.PasswordsFile) = value;
        }
    }
    return result;
}

// Splits but does not parse, so it raises no EBadCommandLine. Only the exact word counts, in
// either letter case; /S=1 does not.
bool AsksSilence(const std::string& commandLine) {
    const std::vector<Word> words = SplitWords(commandLine);
    for (size_t i = 1; i < words.size(); ++i)
        if (UpperCaseAscii(words[i].text) == "/S") return true;
    return false;
}

void MakePathsAbsolute(TCommandLine& commandLine, std::string (*fullPath)(const std::string&)) {
    // Empty means the switch was not given, and it has to stay empty: SwitchesFor and
    // CheckSwitchFiles go by that.
    for (std::string* path : {&commandLine.Destination, &commandLine.PasswordsFile, &commandLine.LogFile})
        if (!path->empty()) *path = fullPath(*path);
}

void MakePathsAbsolute(TCommandLine& commandLine, const std::string& folder) {
    for (std::string* path : {&commandLine.Destination, &commandLine.PasswordsFile, &commandLine.LogFile})
        *path = FullPathAgainst(*path, folder);
}

// Against D:\Work, foo gives D:\Work\foo, \foo gives D:\foo, and C:\foo stays as it is. An empty
// path or folder returns the path unchanged.
std::string FullPathAgainst(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return path;
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return path;  // a network or device path
    const bool folderHasDrive = HasDrive(folder);
    // A folder on a network share has no drive to lend, so the rooted path is left alone.
    if (path[0] == '\\') return folderHasDrive ? folder.substr(0, 2) + path : path;  // the root of the folder's drive
    if (!HasDrive(path)) return Below(folder, path);
    if (path.size() >= 3 && path[2] == '\\') return path;
    // C:foo, C: - the drive's current folder: the folder itself on its drive, else the drive's root.
    if (folderHasDrive && UpperAscii(path[0]) == UpperAscii(folder[0])) return Below(folder, path.substr(2));
    return Below(path.substr(0, 2) + "\\", path.substr(2));
}

void CheckSwitchFiles(const TCommandLine& commandLine, bool relayRole) {
    if (relayRole && !os::FileExists(commandLine.ProtocolParameter))
        throw EBadCommandLine("This program is a relay copy (" + std::string(kRelayProgramName) + "): the program " +
                              commandLine.ProtocolParameter + " it should rewrite is not there.");
    const std::string& log = commandLine.LogFile;
    const std::string& passwords = commandLine.PasswordsFile;
    if (!log.empty() && !passwords.empty() && (os::SameFileName(log, passwords) || os::SameFile(log, passwords)))
        throw EBadCommandLine("The log file " + log + " is the passwords file: the log would overwrite it.");
}

// The protocol parameter is left out, so a caller that needs it has to add it. Each part is one
// word, or quoted into one if it holds blanks, which keeps a path from running on into the next
// part.
std::string SwitchesFor(const TCommandLine& commandLine) {
    std::vector<std::string> parts;
    if (commandLine.Silent) parts.push_back("/S");
    if (commandLine.HasClashAnswer) parts.push_back(std::string("/O=") + ClashAnswerName(commandLine.ClashAnswer));
    if (commandLine.NoRun) parts.push_back("/NORUN");
    if (!commandLine.PasswordsFile.empty()) parts.push_back(Quoted("/PASSWORDS=" + commandLine.PasswordsFile));
    if (!commandLine.LogFile.empty()) parts.push_back(Quoted("/LOG=" + commandLine.LogFile));
    if (commandLine.ShowHelp) parts.push_back("/?");
    if (commandLine.HasDestination) parts.push_back(Quoted("/D=" + commandLine.Destination));
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : " ") + part;
    return text;
}

std::string CommandLineHelp() {
    return "Switches (letter case does not matter):\r\n"
           "\r\n"
           "/S\tsilent: no window or question; needs /D= unless the package extracts to the temporary folder\r\n"
           "/D=FOLDER\textract into FOLDER (quoted, or the last switch, when it holds blanks)\r\n"
           "/O=rename|overwrite|skip\twhat a name clash does (rename when not given)\r\n"
           "/NORUN\topen and run nothing after extracting\r\n"
           "/PASSWORDS=FILE\ttry each line of FILE as the package password and as every file password\r\n"
           "/LOG=FILE\twrite a UTF-8 log of the run to FILE\r\n"
           "/?\tshow this list\r\n"
           "\r\n"
           "Exit codes: 0 every file written, 1 cancelled or stopped, 2 bad command line, 3 some files not "
           "written, 4 damaged package, 5 password missing or wrong.";
}
