#include "archive/Methods.h"

#include "archive/CodecEngine.h"

namespace {

void ExpandRle(codec::Engine& e, int32_t) { codec::ExpandRle(e); }

constexpr TMethodRow kMethods[] = {
    {TMethod::Stored, "NON", TMethodKind::Copy, nullptr},
    {TMethod::Rle, "RLE", TMethodKind::Codec, ExpandRle},
    {TMethod::Lzh, "LZH", TMethodKind::Codec, codec::ExpandLzh},
    {TMethod::Custom, "CUS", TMethodKind::Caller, nullptr},
};

}  // namespace

const TMethodRow* FindMethod(uint8_t number) {
    for (const TMethodRow& row : kMethods)
        if (static_cast<uint8_t>(row.method) == number) return &row;
    return nullptr;
}

const TMethodRow* FindMethodById(std::string_view id) {
    for (const TMethodRow& row : kMethods)
        if (id == row.id) return &row;
    return nullptr;
}

const char* MethodId(TMethod method) { return FindMethod(static_cast<uint8_t>(method))->id; }
