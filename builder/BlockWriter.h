// Blocks: runs of package files compressed as one stream in one section (archive/BlockReader.h),
// so that each file is coded with the files before it as its dictionary and pays the format's
// cost once, in its member header, instead of in a section of its own.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "builder/ArchiveWriter.h"

// What a block may hold, in bytes of its files. Skipping a file decodes and drops what comes
// before it in its block (at worst about two seconds of LZMA); a larger bound saves little more
// than the restart of a dictionary (an application of 221 MB: 32 MB blocks 20.3 %, 128 MB
// blocks 19.7 % with LZMA and the same 32 MB dictionary).
constexpr size_t kMaxBlockBytes = size_t(128) << 20;
// The name of the block section `number`: six digits after the prefix
// (package/ControlSections.h) sort them and keep one name from beginning another.
std::string BlockSectionName(size_t number);

// The archive of a block of `files`, each of the same method (Zstd or Lzma) and level; their
// names are the package's, "<root>\..." as written. The LZMA stream takes the x86 filter when
// programs are most of its bytes. Each name is stored as what it shares with the name before
// it and the rest ("ZSN", "LZN"), unless `sharedNames` is false: whole, as the first blocks
// held them ("ZSB", "LZB").
std::string BlockArchive(const std::vector<ArchiveMemberSource>& files, bool sharedNames = true);
// The same as a writer whose members may still be changed (tests make damaged blocks so).
ArchiveWriter BlockWriter(const std::vector<ArchiveMemberSource>& files, bool sharedNames = true);
