// CRC-32C (Castagnoli polynomial, reflected 0x82F63B78, initial and final value inverted: the
// variant of iSCSI and ext4), the package digest. The processor's own crc32 instruction does
// it when it has one (SSE4.2, asked at run time); otherwise slicing-by-8 tables give the same
// value at about a third of the speed.
#pragma once
#include <cstddef>
#include <cstdint>

// Continues `crc` (0 to start) over `size` bytes: Crc32c(Crc32c(0, a), b) is the CRC of a + b.
uint32_t Crc32c(uint32_t crc, const void* data, size_t size);

// The CRC of a + b from the CRCs of a and of b and b's length, in a few hundred operations
// whatever the length: parts of the data may be summed apart (on two processors, say).
uint32_t Crc32cCombine(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

// The two ways, for tests and benchmarks. Crc32cHardware may be called only when
// Crc32cHasHardware() is true.
uint32_t Crc32cTable(uint32_t crc, const void* data, size_t size);
uint32_t Crc32cHardware(uint32_t crc, const void* data, size_t size);
bool Crc32cHasHardware();
