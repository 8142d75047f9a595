// What the process's exit code tells whoever started the package (a person's shell or a
// deployment script).
#pragma once

enum class TExitCode : int {
    Success = 0,          // every file written
    Cancelled = 1,        // the user cancelled or stopped the run
    BadCommandLine = 2,
    FilesNotWritten = 3,  // some files were not written
    DamagedPackage = 4,   // damaged, incomplete or not branded: nothing written
    PasswordMissing = 5,  // a needed password was not given or was wrong
};
