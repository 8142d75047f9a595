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
// with eight independent look-ups. Made on first use rather than stored: the 8 KB would be
// copied into every package, for processors without the crc32 instruction only.
const Tables& TheTables() {
    static Tables t;
    static const bool made = [] {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t c = b;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
            t[0][b] = c;
        }
        for (uint32_t b = 0; b < 256; ++b)
            for (size_t k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
        return true;
    }();
    (void)made;
    return t;
}

uint32_t Load32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;  // little-endian hosts only, as every target of this program is
}

}  // namespace

uint32_t Crc32cTable(uint32_t crc, const void* data, size_t size) {
    const Tables& tables = TheTables();
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    for (; size >= 8; p += 8, size -= 8) {
        const uint32_t lo = Load32(p) ^ c, hi = Load32(p + 4);
        c = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^ tables[4][lo >> 24] ^
            tables[3][hi & 0xFF] ^ tables[2][(hi >> 8) & 0xFF] ^ tables[1][(hi >> 16) & 0xFF] ^ tables[0][hi >> 24];
    }
    for (; size > 0; ++p, --size) c = (c >> 8) ^ tables[0][(c ^ *p) & 0xFF];
    return ~c;
}

#ifdef TS_CRC32C_X86

namespace {

// One crc32 instruction waits for the one before it (three cycles), but the processor can
// start one every cycle: three independent lanes over consecutive stretches keep it busy, and
// their registers are joined by moving the earlier ones past the later stretches' length.
constexpr size_t kLongLane = 8192;
constexpr size_t kShortLane = 256;

// The register moved past `length` zero bytes, a linear map of its 32 bits: by byte position
// and byte value, so that the move costs four look-ups.
struct TZeroShift {
    uint32_t byByte[4][256];
};

__attribute__((target("sse4.2"))) TZeroShift MakeZeroShift(size_t length) {
    uint32_t ofBit[32];
    for (int bit = 0; bit < 32; ++bit) {
        uint64_t c = uint64_t{1} << bit;
        for (size_t n = 0; n < length; n += 8) c = _mm_crc32_u64(c, 0);
        ofBit[bit] = static_cast<uint32_t>(c);
    }
    TZeroShift shift{};
    for (int k = 0; k < 4; ++k)
        for (uint32_t b = 0; b < 256; ++b)
            for (int bit = 0; bit < 8; ++bit)
                if (b & (1u << bit)) shift.byByte[k][b] ^= ofBit[8 * k + bit];
    return shift;
}

uint64_t Shift(const TZeroShift& s, uint64_t c) {
    return s.byByte[0][c & 0xFF] ^ s.byByte[1][(c >> 8) & 0xFF] ^ s.byByte[2][(c >> 16) & 0xFF] ^
           s.byByte[3][(c >> 24) & 0xFF];
}

uint64_t Load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Runs the three lanes of `lane` bytes each over as much of the data as they fit.
__attribute__((target("sse4.2"))) uint64_t ThreeLanes(uint64_t c, const unsigned char*& p, size_t& size,
                                                     size_t lane, const TZeroShift& shift) {
    for (; size >= 3 * lane; p += 3 * lane, size -= 3 * lane) {
        uint64_t c1 = 0, c2 = 0;
        for (size_t i = 0; i < lane; i += 8) {
            c = _mm_crc32_u64(c, Load64(p + i));
            c1 = _mm_crc32_u64(c1, Load64(p + lane + i));
            c2 = _mm_crc32_u64(c2, Load64(p + 2 * lane + i));
        }
        c = Shift(shift, Shift(shift, c) ^ c1) ^ c2;
    }
    return c;
}

}  // namespace

__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(uint32_t crc, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    uint32_t c = ~crc;
    for (; size > 0 && (reinterpret_cast<uintptr_t>(p) & 7) != 0; ++p, --size) c = _mm_crc32_u8(c, *p);
#if defined(__x86_64__)
    uint64_t c64 = c;
    if (size >= 3 * kShortLane) {
        static const TZeroShift longShift = MakeZeroShift(kLongLane), shortShift = MakeZeroShift(kShortLane);
        c64 = ThreeLanes(c64, p, size, kLongLane, longShift);
        c64 = ThreeLanes(c64, p, size, kShortLane, shortShift);
    }
    for (; size >= 8; p += 8, size -= 8) c64 = _mm_crc32_u64(c64, Load64(p));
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

namespace {

// a(x) * b(x) modulo the polynomial, both reflected as the CRC's register is.
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

}  // namespace

// Appending n bytes multiplies the register by x^(8n): built from x^(2^k) by repeated squaring.
uint32_t Crc32cCombine(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    uint32_t power = 1u << 31;         // x^0
    uint32_t square = 1u << 30;        // x^1, then x^2, x^4, ...
    for (int k = 0; k < 3; ++k) square = MultiplyModP(square, square);  // x^8: one byte
    for (uint64_t n = lengthB; n != 0; n >>= 1) {
        if (n & 1) power = MultiplyModP(power, square);
        square = MultiplyModP(square, square);
    }
    return MultiplyModP(power, crcA) ^ crcB;
}

uint32_t Crc32c(uint32_t crc, const void* data, size_t size) {
    return Crc32cHasHardware() ? Crc32cHardware(crc, data, size) : Crc32cTable(crc, data, size);
}
