// A plain decoder of method 2 written straight from the format description, sharing no code
// with the engine: a 16-bit bit buffer, a ring window, the tree walked bit by bit and updated
// by its parent links, byte-at-a-time copies. The unit tests and the LZH fuzz target hold the
// engine to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class ReferenceLzh {
public:
    // `rebuildShift` moves the tree's rebuild one symbol earlier or later, to show that a
    // comparison can tell the timing apart.
    explicit ReferenceLzh(std::string in, int rebuildShift = 0);

    // Up to `size` bytes (a copy may carry past it). Bits past the data read as 0; a symbol that
    // takes any of them ends the decoding as damaged, before its bytes are written.
    std::string Decode(int64_t size);

    // Whether the last Decode ended at the end of the data.
    bool damaged = false;

private:
    unsigned ReadBits(unsigned n);
    unsigned DecodeOffset();
    void InitTree();
    void Rebuild();
    void Update(unsigned s);

    std::string in_;
    unsigned rebuildAt_;
    size_t pos_ = 0;
    uint16_t bitBuffer_ = 0;
    uint8_t bitCount_ = 0;
    unsigned phantom_ = 0;
    uint16_t freq_[628] = {}, son_[627] = {}, prnt_[941] = {};
};
