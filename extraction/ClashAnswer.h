// What is done with a file that is already at the destination: the clash dialog's buttons,
// or the switch that answers for them.
#pragma once

enum class TClashAnswer { Rename, Overwrite, Skip };
