#include "payload/Crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <nmmintrin.h>
#define TS_CRC32C_X86 1
#endif

namespace {

constexpr uint32_t kPolynomial = 0x82F63B78u;

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// tables[k][b]: the CRC of byte b followed by k zero bytes, so that eight bytes are folded in
// with eight independent look-ups.
constexpr Tables MakeTables() {
    Tables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][b] = c;
    }
    for (uint32_t b = 0; b < 256; ++b)
        for (size_t k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr Tables kTables = MakeTables();

uint32_t Load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian hosts only, as every target of this program is
}

}  // namespace

uint32_t Crc32cTable(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    for (; size >= 8; p += 8, size -= 8) {
        const uint32_t lo = Load32(p) ^ c, hi = Load32(p + 4);
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^ kTables[4][lo >> 24] ^
            kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^ kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    }
    for (; size > 0; ++p, --size) c = (c >> 8) ^ kTables[0][(c ^ *p) & 0xFF];
    return ~c;
}

#ifdef TS_CRC32C_X86

__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    for (; size > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; ++p, --size) c = _mm_crc32_u8(c, *p);
#if defined(__x86_64__)
    uint64_t c64 = c;
    for (; size >= 8; p += 8, size -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        c64 = _mm_crc32_u64(c64, v);
    }
    c = static_cast<uint32_t>(c64);
#endif
    for (; size >= 4; p += 4, size -= 4) c = _mm_crc32_u32(c, Load32(p));
    for (; size > 0; ++p, --size) c = _mm_crc32_u8(c, *p);
    return ~c;
}

bool Crc32cHasHardware() {
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSE4_2) != 0;
    }();
    return has;
}

#else

uint32_t Crc32cHardware(uint32_t crc, const void* data, size_t size) { return Crc32cTable(crc, data, size); }
bool Crc32cHasHardware() { return false; }

#endif

uint32_t Crc32c(uint32_t crc, const void* data, size_t size) {
    return Crc32cHasHardware() ? Crc32cHardware(crc, data, size) : Crc32cTable(crc, data, size);
}
