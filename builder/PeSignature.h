// Where an Authenticode signature sits in a program file, and what it covers. The signature
// is a certificate table after everything else; its hash covers every byte before the table
// (but the checksum and the table's directory entry), so payload sections written before
// signing are covered and any written after it are not.
#pragma once
#include <cstdint>
#include <string>

struct SignatureInfo {
    bool present = false;
    uint64_t offset = 0, size = 0;  // of the certificate table
    bool atEnd = false;             // nothing follows the table
};

// Throws ENotAProgram when the bytes are not a PE image.
SignatureInfo ReadSignature(const std::string& image);
