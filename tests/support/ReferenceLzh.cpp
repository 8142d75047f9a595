/*
 * Decodes an LZSS stream whose symbols are coded with an adaptive Huffman tree. Decode has
 * InitTree build the tree, then for each symbol walks down from the root one bit at a time,
 * updates the tree and, for a copy, reads an offset back into the ring. The tree's arrays keep the
 * nodes in order of frequency with siblings side by side, and son values from 627 up are leaves.
 */
#include "tests/support/ReferenceLzh.h"

#include <utility>

ReferenceLzh::ReferenceLzh(std::string in, int rebuildShift)
    : in_(std::move(in)), rebuildAt_(static_cast<unsigned>(0x8000 + rebuildShift)) {}

std::string ReferenceLzh::Decode(int64_t size) {
    std::string out;
    if (size == 0) return out;
    InitTree();
    uint8_t ring[4096] = {};
    // A copy can reach places not yet written, so the starting content counts: 4036 spaces, then
    // 60 zeros.
    for (int i = 0; i < 4036; ++i) ring[i] = 0x20;
    unsigned r = 4036;
    while (static_cast<int64_t>(out.size()) < size) {
        unsigned c = son_[626];
        while (c < 627) c = son_[c + ReadBits(1)];
        c -= 627;
        Update(c);
        unsigned start = 0;
        if (c >= 256) start = (r - DecodeOffset() - 1) & 4095;
        // Padding bits sit last in the buffer, so fewer bits left than were padded means this
        // symbol used some.
        if (bitCount_ < phantom_) {
            damaged = true;
            return out;
        }
        if (c < 256) {
            out += static_cast<char>(c);
            ring[r] = static_cast<uint8_t>(c);
            r = (r + 1) & 4095;
            continue;
        }
        // Symbol 256 copies 3 bytes and 313 copies 60. Each byte is written back at once, so a
        // copy may overlap its own output.
        for (unsigned k = 0; k <= c - 254; ++k) {
            uint8_t v = ring[(start + k) & 4095];
            out += static_cast<char>(v);
            ring[r] = v;
            r = (r + 1) & 4095;
        }
    }
    return out;
}

unsigned ReferenceLzh::ReadBits(unsigned n) {
    // One refill leaves at least 8 bits, so n may be at most 8.
    if (bitCount_ <= 8) {
        unsigned v = 0;
        if (pos_ < in_.size()) v = static_cast<uint8_t>(in_[pos_++]);
        else phantom_ += 8;
        bitBuffer_ = static_cast<uint16_t>(bitBuffer_ | (v << (8 - bitCount_)));
        bitCount_ += 8;
    }
    unsigned result = bitBuffer_ >> (16 - n);
    bitBuffer_ = static_cast<uint16_t>(bitBuffer_ << n);
    bitCount_ -= n;
    return result;
}

unsigned ReferenceLzh::DecodeOffset() {
    unsigned b = ReadBits(8), u, length;
    if (b < 0x20) u = 0, length = 3;
    else if (b < 0x50) u = 1 + (b - 0x20) / 16, length = 4;
    else if (b < 0x90) u = 4 + (b - 0x50) / 8, length = 5;
    else if (b < 0xC0) u = 12 + (b - 0x90) / 4, length = 6;
    else if (b < 0xF0) u = 24 + (b - 0xC0) / 2, length = 7;
    else u = 48 + (b - 0xF0), length = 8;
    // For b = 0x25, u is 1 and length 4; with e = 1 the offset is 64 + 21 = 85.
    unsigned e = ReadBits(length - 2);
    return u * 64 + (((b << (length - 2)) + e) % 64);
}

void ReferenceLzh::InitTree() {
    for (unsigned s = 0; s < 314; ++s) freq_[s] = 1, son_[s] = static_cast<uint16_t>(s + 627), prnt_[s + 627] = static_cast<uint16_t>(s);
    for (unsigned n = 314, k = 0; n < 627; ++n, k += 2) {
        freq_[n] = static_cast<uint16_t>(freq_[k] + freq_[k + 1]);
        son_[n] = static_cast<uint16_t>(k);
        prnt_[k] = prnt_[k + 1] = static_cast<uint16_t>(n);
    }
    // A sentinel: no 16-bit frequency exceeds it, so the search in Update stops at the root.
    freq_[627] = 0xFFFF;
    prnt_[626] = 0;
}

void ReferenceLzh::Rebuild() {
    unsigned j = 0;
    // Halving rounds up, so a frequency of 1 stays 1 and no leaf falls to 0.
    for (unsigned n = 0; n < 627; ++n)
        if (son_[n] >= 627) freq_[j] = static_cast<uint16_t>((freq_[n] + 1) / 2), son_[j] = son_[n], ++j;
    for (unsigned n = 314, k = 0; n < 627; ++n, k += 2) {
        unsigned w = freq_[k] + freq_[k + 1];
        unsigned m = n - 1;
        while (w < freq_[m]) --m;
        ++m;
        for (unsigned i = n; i > m; --i) freq_[i] = freq_[i - 1], son_[i] = son_[i - 1];
        freq_[m] = static_cast<uint16_t>(w);
        son_[m] = static_cast<uint16_t>(k);
    }
    for (unsigned n = 0; n < 627; ++n) {
        unsigned k = son_[n];
        prnt_[k] = static_cast<uint16_t>(n);
        if (k < 627) prnt_[k + 1] = static_cast<uint16_t>(n);
    }
}

void ReferenceLzh::Update(unsigned s) {
    if (freq_[626] == rebuildAt_) Rebuild();
    unsigned c = prnt_[s + 627];
    do {
        unsigned w = ++freq_[c];
        // Swapping with the last lighter node keeps the order: in a fresh tree symbol 0 rises to 2
        // and moves from slot 0 to 313.
        if (w > freq_[c + 1]) {
            unsigned l = c + 1;
            while (w > freq_[l + 1]) ++l;
            freq_[c] = freq_[l];
            freq_[l] = static_cast<uint16_t>(w);
            unsigned i = son_[c];
            prnt_[i] = static_cast<uint16_t>(l);
            if (i < 627) prnt_[i + 1] = static_cast<uint16_t>(l);
            unsigned j = son_[l];
            son_[l] = static_cast<uint16_t>(i);
            prnt_[j] = static_cast<uint16_t>(c);
            if (j < 627) prnt_[j + 1] = static_cast<uint16_t>(c);
            son_[c] = static_cast<uint16_t>(j);
            c = l;
        }
        c = prnt_[c];
    } while (c != 0);
}
