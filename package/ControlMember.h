// The one file a control section carries, expanded straight from the section's bytes: no
// work file, and never a file under the name stored in the archive.
#pragma once
#include <string>

#include "archive/Codec.h"
#include "platform/Exceptions.h"

class TStream;

// The section is empty, or its archive holds no member (or declares nothing to expand).
TS_DECLARE_EXCEPTION(EEmptyControlSection, Exception);

// Expands the first member of the archive held in archiveBytes into dest through the codecs'
// `state`, telling `events` of its progress. A damaged archive raises the archive's own errors
// (a header it does not recognise, a bad checksum, data cut short, a locked member), an empty
// section or one without a member EEmptyControlSection.
void ExpandControlMember(const std::string& archiveBytes, TStream& dest, TCodecState& state,
                         const TCodecEvents& events = {});
// The same into memory.
std::string ExpandControlMember(const std::string& archiveBytes, TCodecState& state, const TCodecEvents& events = {});
