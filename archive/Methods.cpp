#include "archive/Methods.h"

#include "archive/CodecEngine.h"

namespace {

void ExpandRle(codec::Engine& e, int32_t) { codec::ExpandRle(e); }

// The first row of a number is the one FindMethod(number) gives.
constexpr TMethodRow kMethods[] = {
    {TMethod::Stored, "NON", TMethodKind::Copy, nullptr, 0},
    {TMethod::Rle, "RLE", TMethodKind::Codec, ExpandRle, 1},
    {TMethod::Lzh, "LZH", TMethodKind::Codec, codec::ExpandLzh, 2},
    {TMethod::Custom, "CUS", TMethodKind::Caller, nullptr, 3},
    // Members of the custom method whose archive names one of these expand here, without a
    // handler of the caller's: an archive written before them names none of them.
    {TMethod::Custom, "ZST", TMethodKind::Codec, codec::ExpandZstd, 4},
    {TMethod::Custom, "LZM", TMethodKind::Codec, codec::ExpandLzma, 5},
    // Blocks: their members share the stream and the tables of the codec above them; those of
    // the second pair also share the beginnings of their names.
    {TMethod::Custom, "ZSB", TMethodKind::Block, nullptr, 4},
    {TMethod::Custom, "LZB", TMethodKind::Block, nullptr, 5},
    {TMethod::Custom, "ZSN", TMethodKind::Block, nullptr, 4, true},
    {TMethod::Custom, "LZN", TMethodKind::Block, nullptr, 5, true},
};

}  // namespace

const TMethodRow* FindMethod(uint8_t number) {
    for (const TMethodRow& row : kMethods)
        if (static_cast<uint8_t>(row.method) == number) return &row;
    return nullptr;
}

const TMethodRow* FindMethod(uint8_t number, std::string_view compressId) {
    if (number == static_cast<uint8_t>(TMethod::Custom))
        if (const TMethodRow* row = FindMethodById(compressId); row && row->method == TMethod::Custom) return row;
    return FindMethod(number);
}

const TMethodRow* FindMethodById(std::string_view id) {
    for (const TMethodRow& row : kMethods)
        if (id == row.id) return &row;
    return nullptr;
}

const char* MethodId(TMethod method) { return FindMethod(static_cast<uint8_t>(method))->id; }
