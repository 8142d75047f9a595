// Published known answers for the two primitives, shared by the native tests (OpenSSL) and the
// Windows tests (the system's CNG): PBKDF2-HMAC-SHA256 from RFC 7914 section 11 and the SHA-256
// counterparts of the RFC 6070 cases, AES-256-GCM from the published GCM test cases 13 to 16
// (McGrew and Viega).
#pragma once
#include <cstdint>
#include <string>

namespace crypto_vectors {

// Reads two digits for each byte: "0aff" gives 0x0a and 0xff. An empty string gives no bytes, and
// a last odd digit is dropped.
inline std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Password and salt are used as they stand. Only the answer is hex, and its length also sets how
// many bytes the test derives.
struct Pbkdf2Case {
    std::string password, salt;
    uint64_t iterations;
    std::string derivedHex;
};

// The last row passes lengths to std::string because a plain literal would end at the zero inside,
// leaving "pass" of the nine characters.
inline const Pbkdf2Case kPbkdf2Cases[] = {
    {"passwd", "salt", 1,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845b1e30bd5"
     "09112041d3a19783"},
    {"Password", "NaCl", 80000,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bdebba1d078"
     "478f62b397f33c8d"},
    {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
    {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
    {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
    {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
};

// Every field but the name is hex; plainHex and sealedHex must be equally long.
struct GcmCase {
    const char* name;
    std::string keyHex, nonceHex, plainHex, aadHex, sealedHex, tagHex;
};

// These strings are built at run time in the order of their definitions, so they must stand above
// the table that uses them.
inline const std::string kKey15 = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
inline const std::string kPlain15 =
    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657"
    "ba637b391aafd255";
inline const std::string kSealed15 =
    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0a"
    "bcc9f662898015ad";

// AesGcmRefusesEveryChange picks rows 0 and 3 by index, so their places must not change. Row 3
// takes 120 digits, 60 bytes: under the same key and nonce a shortened plaintext encrypts to the
// start of the longer ciphertext, but the tag is its own.
inline const GcmCase kGcmCases[] = {
    {"13: empty message", std::string(64, '0'), std::string(24, '0'), "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"14: one block", std::string(64, '0'), std::string(24, '0'), std::string(32, '0'), "",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"15: four blocks", kKey15, "cafebabefacedbaddecaf888", kPlain15, "", kSealed15, "b094dac5d93471bdec1a502270e3cc6c"},
    {"16: a part block and associated data", kKey15, "cafebabefacedbaddecaf888", kPlain15.substr(0, 120),
     "feedfacedeadbeeffeedfacedeadbeefabaddad2", kSealed15.substr(0, 120), "76fc6ece0f4e1768cddf8853bb2d551b"},
};

}  // namespace crypto_vectors
