// The table of methods: for each method number of a member header, the identifier an archive
// header names it by and how its stored bytes become the member's bytes.
//
// A new method is one row here and one codec unit: a function that takes the engine
// (CodecEngine.h: buffered input with progress and stop, buffered output with the checksum and
// the size bound) and the member's expanded size. Tables the codec keeps from member to member
// live in the caller's TCodecState (TCodecState::Tables), made on first use.
#pragma once
#include <cstdint>
#include <string_view>

#include "archive/ArchiveFormat.h"

namespace codec {
struct Engine;
}

// How a member of the method is expanded.
enum class TMethodKind {
    Copy,    // stored: the bytes are the member's
    Codec,   // through the codec engine
    Caller,  // through the caller's own handler (TCustomMethod, ArchiveReader.h)
    Block,   // one stream with the block's other members (archive/BlockReader.h)
};

struct TMethodRow {
    TMethod method;
    const char* id;  // three characters, as the archive header holds them
    TMethodKind kind;
    void (*codec)(codec::Engine& engine, int32_t expandedSize);  // for TMethodKind::Codec
    // Where the codec keeps its tables in a TCodecState: the method number, or for a codec
    // behind the custom method a slot of its own.
    uint8_t slot;
    // A block whose members' names share their beginnings: each name as stored is one byte, how
    // many bytes it takes from the name before it, then the rest of it (ArchiveReader::List).
    bool sharedNames = false;
};

// The row of a method number; null for a number no row has.
const TMethodRow* FindMethod(uint8_t number);
// The row that expands a member of method `number` in an archive whose header names
// `compressId`: the custom method (3) has codecs of its own for some identifiers ("ZST",
// "LZM"), which an archive marks as such; every other number as FindMethod gives it.
const TMethodRow* FindMethod(uint8_t number, std::string_view compressId);
// The row whose identifier is exactly `id`; null for none.
const TMethodRow* FindMethodById(std::string_view id);
// The identifier of a method that has a row.
const char* MethodId(TMethod method);
