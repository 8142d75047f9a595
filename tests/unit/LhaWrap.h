// Wraps a method-2 stream as the single member of a minimal level-0 archive of the "-lh1-"
// method, so that an independent decoder can be pointed at our encoder's output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace lha {

inline uint16_t Crc16(std::string_view data) {  // reflected polynomial 0xA001, start 0
    uint16_t crc = 0;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

inline void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline std::string WrapLh1(std::string_view stored, std::string_view original, std::string_view name = "data.bin") {
    std::string h;  // from the method name to the CRC, the span the header checksum covers
    h += "-lh1-";
    PutLe(h, static_cast<uint32_t>(stored.size()), 4);
    PutLe(h, static_cast<uint32_t>(original.size()), 4);
    PutLe(h, 0x5A210000u, 4);  // 2025-01-01 00:00 in the DOS form
    h += '\x20';               // attribute
    h += '\0';                 // header level 0
    h += static_cast<char>(name.size());
    h += name;
    PutLe(h, Crc16(original), 2);
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    std::string out;
    out += static_cast<char>(h.size());
    out += static_cast<char>(sum & 0xFF);
    out += h;
    out += stored;
    out += '\0';  // end of archive
    return out;
}

}  // namespace lha
