// The codec engine: expands the stored data of one archive member of method 1 (run-length)
// or method 2 (LZH) from a source stream into a destination stream.
#pragma once
#include <cstdint>
#include <functional>

class TStream;

// Progress handler: receives the percentage of the member's stored bytes read so far.
// A negative value left in it by the handler ends the member's input.
using TShowProgressEvent = std::function<void(int32_t& PercentageDone)>;

// Expands `sourceSize` stored bytes of a member of `method` (1 or 2) into `dest`, producing
// `destSize` bytes for method 2; gives back the byte-sum checksum of all bytes written.
// Any other method writes nothing and gives back 0.
void RunCodec(const TShowProgressEvent& onShowProgress, TStream& dest, TStream& source, int32_t sourceSize,
              int32_t destSize, int method, uint32_t& checksum);
