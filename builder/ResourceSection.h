// Puts a new resource tree into a copy of a PE image: the resource section is rewritten in
// place when it is the image's last section or only the base relocations follow it (they
// move up behind it), otherwise a new one is added after the last.
// Anything after the sections (a certificate table) is dropped: a signature cannot survive
// the change.
#pragma once
#include <string>

#include "builder/ResourceTree.h"

std::string ReplaceResources(const std::string& image, const ResourceTree& tree);
