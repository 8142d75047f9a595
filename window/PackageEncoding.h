// The encoding of the running package's names and texts, as its mark says (TextEncodingMark.h).
#pragma once
#include <string>
#include <vector>

#include "package/TextEncodingMark.h"

// The mark of the process's image, with the sections' names in file order; the image is
// loaded when it is not yet.
package::TTextEncodingMark OwnTextEncodingMark(std::vector<std::string>& sectionNames);

// Sets the program's encoding by the running package's mark. Called first thing at start-up:
// the command line, the program's own name and every later name are read in it. A package
// whose mark is damaged, or an image that cannot be read, stays ANSI here; package loading
// refuses the one and reports the other.
void ChooseTextEncoding();
