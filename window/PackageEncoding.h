// The encoding of the running package's names and texts, as its mark says (TextEncodingMark.h).
#pragma once
#include <string>
#include <vector>

#include "package/TextEncodingMark.h"

// The mark of the process's image, with the sections' names in file order; the image is
// loaded when it is not yet. Unless the mark is damaged, the image gives the names as the
// program takes them from then on (UseProgramSectionNames: UTF-8, a plain package's converted
// from the ANSI code page), and so do these.
package::TTextEncodingMark OwnTextEncodingMark(std::vector<std::string>& sectionNames);
