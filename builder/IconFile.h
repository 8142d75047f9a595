// Icon files (.ico) and the icon resources made from them: one RT_ICON per picture and an
// RT_GROUP_ICON that lists them.
#pragma once
#include <string>
#include <vector>

#include "builder/ResourceTree.h"

TS_DECLARE_EXCEPTION(EIconFile, EBuildError);

struct IconPicture {
    std::string entry;  // the first 12 bytes of its directory entry: size, colours, planes, bits, length
    std::string data;   // a bitmap (header and pixels) or a PNG
};

// The pictures of an icon file; throws EIconFile saying what is wrong when it is not one.
std::vector<IconPicture> ReadIconFile(const std::string& bytes);

// Makes the pictures the image's own icon: the first icon group (the one the shell shows)
// gets them, keeping its name and language; the pictures only it used are removed.
void SetProgramIcon(ResourceTree& tree, const std::vector<IconPicture>& pictures);
