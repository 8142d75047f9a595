// Packages whose passwords protect: what the builder writes, that nothing protected can be read
// from the package without a password, and what `verify` finds with and without passwords.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unordered_set>

#include "archive/ArchiveReader.h"
#include "builder/PackageBuilder.h"
#include "builder/PackageVerifier.h"
#include "crypto/SealedStage.h"
#include "package/CipherSection.h"
#include "package/ControlSections.h"
#include "package/KeyRing.h"
#include "package/Unscramble.h"
#include "payload/ExeMod.h"
#include "platform/Stream.h"

namespace fs = std::filesystem;

namespace {

// The process id keeps test processes that run at once apart, and the object's address keeps
// objects apart that are alive at once. An address can come back later, so the destructor clears
// the place.
struct TempTree {
    fs::path root = fs::temp_directory_path() / ("ts-encrypted-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<uintptr_t>(this)));
    TempTree() { fs::create_directories(root); }
    ~TempTree() { fs::remove_all(root); }
    // Parent folders are made first, so `relative` may lie in a subfolder. The stream is a
    // temporary that closes at the end of its statement.
    void Write(const std::string& relative, const std::string& bytes) {
        fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
};

// 64 bytes that begin with the MZ signature stand in for a real program: 3 from the literal and 61
// zeros.
const std::string kRuntime = std::string("MZ\x90", 3) + std::string(61, '\0');

// Text that compresses, and that shares no run of 17 bytes with another seed's: any such run
// found in a package came from it.
std::string Prose(size_t size, uint32_t seed) {
    static const char* const words[] = {"ledger ", "amber ", "quartz ", "willow ", "signal ", "harbour ",
                                        "copper ", "meadow ", "lantern ", "orbit ", "velvet ", "cinder "};
    // std::mt19937 gives the same numbers for a seed with any standard library, and plain
    // remainders avoid the distributions, whose results may differ; so a seed names one text.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        // A word has at most 8 bytes with its blank and a number at most 7 digits, so a piece is
        // at most 15 bytes long and a run of 17 reaches over more than one.
        text += words[random() % 12];
        text += std::to_string(random() % 10000000);
    }
    return text.substr(0, size);
}

const std::string kPackagePassword = "Paket Schl\xC3\xBCssel 7";    // UTF-8, with a blank
const std::string kOwnPassword = "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87-42";  // Cyrillic

std::string Build(TempTree& tree, const std::string& description) {
    return BuildPackage(ParseDescription(description, "e.pkg"), tree.root.string(), kRuntime);
}

// The plain bytes of an encrypted file, opened with `password` as the runtime does.
std::string Decrypt(const std::string& package, const std::string& section, const std::string& password) {
    TSectionImage image(package);
    image.UseUtf8Names();
    const package::TCipherSection cipher = package::DecodeCipherSection(image.SectionData(package::kCipherSection));
    // A section that CIPHER.PAK does not list has no key to open it. This is the exception
    // expected for plain.txt; a wrong password ends at Unlock below.
    const package::TEncryptedFile* file = cipher.Find(section);
    if (!file) throw Exception("not encrypted: " + section);
    package::TKeyRing ring(package::EncodeCipherSection(cipher));
    // The password is tried on the one key the file names, so the package's password fails here
    // for a file with its own.
    if (!ring.Unlock(file->key, password)) throw Exception("wrong password for " + section);
    TMemoryStream archive(image.ReadSection(section));
    TArchiveReader reader(archive);
    reader.CheckHead();
    const std::vector<TArchiveMember> members = reader.List();
    TMemoryStream plain;
    TCodecState state;
    TExpandOptions options;
    // The stage stands between the stored bytes and the expansion: it gets the member's stored
    // stream and returns the opened one. It refers to locals of this function, and `options` holds
    // only a pointer to it, so all of them must live until Expand returns.
    const TStageFunction stage([&](TStream& stored, const TArchiveMember& member) {
        return chunks::OpenSealedMember(stored, member, ring.Key(file->key), section, cipher.chunkSize);
    });
    options.Stage = &stage;
    reader.Expand(members.at(0), plain, state, options);
    return plain.Data();
}

// Whether any run of more than 16 bytes of `text` is in `package`.
bool HoldsARunOf(const std::string& package, const std::string& text) {
    constexpr size_t kRun = 17;
    std::unordered_set<std::string_view> runs;
    // The set holds views into `package`, not copies. The string is made a view before substr,
    // because substr of a std::string gives a temporary that the stored view would outlive.
    for (size_t at = 0; at + kRun <= package.size(); ++at) runs.insert(std::string_view(package).substr(at, kRun));
    // A text shorter than 17 bytes has no run to look for and gives false, so a false result tells
    // something only about longer texts.
    for (size_t at = 0; at + kRun <= text.size(); ++at)
        if (runs.count(std::string_view(text).substr(at, kRun))) return true;
    return false;
}

std::vector<std::string> Names(const std::string& package) {
    TSectionImage image(package);
    image.UseUtf8Names();
    std::vector<std::string> names;
    // Sections are numbered from 1. The image's order is kept, and the tests compare it too.
    for (int32_t n = 1; n <= image.SectionCount(); ++n) names.push_back(image.SectionName(n));
    return names;
}

}  // namespace

// Every file under a password is sealed under the key of its own password, or else of the
// package's; the package holds neither password in any form, nor any run of more than 16 bytes
// of a protected file, while a file without any password stays plain.
TEST(EncryptedPackage, HoldsNoPasswordAndNoRunOfAProtectedFile) {
    TempTree tree;
    const std::string own = Prose(200000, 1), underPackage = Prose(3000, 2), stored = Prose(70000, 3),
                      plain = Prose(5000, 4);
    tree.Write("own.txt", own);
    tree.Write("under.txt", underPackage);
    tree.Write("stored.txt", stored);
    tree.Write("plain.txt", plain);
    const std::string protectedPackage = Build(
        tree, "[package]\npassword = " + kPackagePassword + "\n"
              "[file]\npath = docs\\own.txt\nsource = own.txt\npassword = " + kOwnPassword + "\n"
              "[file]\npath = under.txt\nsource = under.txt\n"
              "[file]\npath = stored.txt\nsource = stored.txt\nmethod = stored\n");
    // The package has no password, so plain.txt is left with none, and method = stored puts its
    // bytes in as they are. HoldsARunOf must find them, which shows that the search can succeed at
    // all.
    const std::string mixed = Build(tree, "[file]\npath = own.txt\nsource = own.txt\npassword = " + kOwnPassword +
                                              "\n[file]\npath = plain.txt\nsource = plain.txt\nmethod = stored\n");

    // The files stand in the order of their names, not in that of the description, which gives
    // under.txt before stored.txt. No PASSWORD.PAK appears.
    EXPECT_EQ(Names(protectedPackage), (std::vector<std::string>{"UTF8.PAK", "CIPHER.PAK", "INFO.PAK",
                                                                 "<root>\\docs\\own.txt", "<root>\\stored.txt",
                                                                 "<root>\\under.txt"}));
    for (const std::string* package : {&protectedPackage, &mixed}) {
        for (const std::string& password : {kPackagePassword, kOwnPassword}) {
            EXPECT_EQ(package->find(password), std::string::npos);
            EXPECT_EQ(package->find(Scramble(password)), std::string::npos);
        }
        EXPECT_FALSE(HoldsARunOf(*package, own));
    }
    EXPECT_FALSE(HoldsARunOf(protectedPackage, underPackage));
    EXPECT_FALSE(HoldsARunOf(protectedPackage, stored));
    EXPECT_TRUE(HoldsARunOf(mixed, plain)) << "a file under no password is not encrypted";

    EXPECT_EQ(Decrypt(protectedPackage, "<root>\\docs\\own.txt", kOwnPassword), own);
    EXPECT_EQ(Decrypt(protectedPackage, "<root>\\under.txt", kPackagePassword), underPackage);
    EXPECT_EQ(Decrypt(protectedPackage, "<root>\\stored.txt", kPackagePassword), stored);
    EXPECT_THROW(Decrypt(protectedPackage, "<root>\\docs\\own.txt", kPackagePassword), Exception);
    EXPECT_EQ(Decrypt(mixed, "<root>\\own.txt", kOwnPassword), own);
    EXPECT_THROW(Decrypt(mixed, "<root>\\plain.txt", kOwnPassword), Exception);

    TSectionImage image(protectedPackage);
    image.UseUtf8Names();
    const package::TCipherSection cipher = package::DecodeCipherSection(image.SectionData("CIPHER.PAK"));
    EXPECT_EQ(cipher.iterations, package::kLeastIterations);
    EXPECT_EQ(cipher.chunkSize, 1024u * 1024) << "a call of the system's cryptography a MiB";
    EXPECT_EQ(cipher.salt.size(), package::kSaltSize);
    ASSERT_EQ(cipher.keys.size(), 2u) << "one key a distinct password";
    EXPECT_NE(cipher.packageKey, package::kNoKey);
    ASSERT_EQ(cipher.files.size(), 3u);
    EXPECT_TRUE(cipher.Find("<root>\\docs\\own.txt")->ownPassword);
    EXPECT_FALSE(cipher.Find("<root>\\under.txt")->ownPassword);
    // Files without their own password share the package's key, so two keys serve three files.
    EXPECT_EQ(cipher.Find("<root>\\under.txt")->key, cipher.packageKey);

    // A fresh salt and fresh nonces every build: nothing is shared between two builds.
    const std::string again = Build(tree, "[file]\npath = own.txt\nsource = own.txt\npassword = " + kOwnPassword +
                                              "\n[file]\npath = plain.txt\nsource = plain.txt\nmethod = stored\n");
    TSectionImage first(mixed), second(again);
    EXPECT_NE(first.ReadSection("CIPHER.PAK"), second.ReadSection("CIPHER.PAK"));
    EXPECT_NE(first.ReadSection("<root>\\own.txt"), second.ReadSection("<root>\\own.txt"));
}

TEST(EncryptedPackage, DescriptionKeysOfEncryption) {
    TempTree tree;
    tree.Write("a.txt", "alpha");
    // A password that could not be stored scrambled needs no storing when it encrypts.
    const std::string cut(64, 'p');
    std::string withCtrlZ = cut;
    // 26 is 0x1A, so the expression gives 0: the 26th byte of the password (index 25) is a NUL and
    // the others stay p. std::string carries it through, where a C string would end.
    withCtrlZ[25] = static_cast<char>(0x1A ^ 26);
    // 600001 is one above the least value, so reading it back shows that the setting was used and
    // not the default.
    const std::string package = Build(tree, "[package]\npassword = " + withCtrlZ + "\nkey-iterations = 600001\n"
                                            "[file]\npath = a.txt\nsource = a.txt\npassword = " + withCtrlZ + "\n");
    TSectionImage image(package);
    const package::TCipherSection cipher = package::DecodeCipherSection(image.SectionData("CIPHER.PAK"));
    EXPECT_EQ(cipher.iterations, 600001u);
    EXPECT_EQ(cipher.keys.size(), 1u) << "the same password is one key";
    EXPECT_EQ(Decrypt(package, "<root>\\a.txt", withCtrlZ), "alpha");

    // With encryption = none the password is a mere gate: PASSWORD.PAK takes the place of
    // CIPHER.PAK.
    const std::string gate = Build(tree, "[package]\npassword = pw\nencryption = none\n[file]\npath = a.txt\nsource = a.txt\n");
    EXPECT_EQ(Names(gate), (std::vector<std::string>{"UTF8.PAK", "PASSWORD.PAK", "INFO.PAK", "<root>\\a.txt"}));

    const struct {
        std::string text, message;
    } refused[] = {
        {"[package]\nencryption = rot13\n", "e.pkg:2: encryption 'rot13' is not known; write aes-256-gcm"},
        {"[package]\nencryption = aes-256-gcm\n[file]\npath = a.txt\nsource = a.txt\n",
         "e.pkg:2: encryption = aes-256-gcm encrypts the files that have a password, and no password is set"},
        {"[package]\npassword = pw\nkey-iterations = 1000\n", "e.pkg:3: '1000' is not a whole number from 600000 to 10000000"},
        {"[package]\npassword = pw\nkey-iterations = 10000001\n", "e.pkg:3: '10000001' is not a whole number"},
        {"[package]\npassword = pw\nencryption = none\nkey-iterations = 700000\n",
         "e.pkg:4: key-iterations sets the cost of deriving keys from passwords, and this package encrypts nothing"},
    };
    for (const auto& c : refused) {
        try {
            Build(tree, c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EBuildError& e) {
            // rfind with start 0 can match only at the very beginning, so this compares a prefix;
            // an error may say more after it.
            EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << c.text << "\n  gave: " << e.Message();
        }
    }
}

// Without passwords verify checks the structure; with them it opens every file.
TEST(EncryptedPackage, VerifyChecksStructureAndWithPasswordsContents) {
    TempTree tree;
    tree.Write("a.txt", Prose(150000, 5));
    tree.Write("b.txt", Prose(900, 6));
    // a.txt is stored uncompressed so that the byte flipped below, 70000 bytes on, lies well
    // inside its data. It opens with the package's password, b.txt with its own.
    const std::string good = Build(tree, "[package]\npassword = " + kPackagePassword + "\n"
                                         "[file]\npath = a.txt\nsource = a.txt\nmethod = stored\n"
                                         "[file]\npath = b.txt\nsource = b.txt\npassword = " + kOwnPassword + "\n");
    const std::vector<std::string> both = {"wrong", kOwnPassword, kPackagePassword};
    const std::vector<std::string> packageOnly = {kPackagePassword};
    // One summary serves three calls. `decrypted` goes from 0 to 2 and then to 1, so a call sets
    // the figure anew instead of adding to it.
    TEncryptionSummary summary;
    EXPECT_EQ(VerifyPackage(good, nullptr, &summary), std::vector<std::string>{});
    EXPECT_EQ(summary.files, 2u);
    EXPECT_EQ(summary.decrypted, 0u);
    EXPECT_EQ(VerifyPackage(good, &both, &summary), std::vector<std::string>{});
    EXPECT_EQ(summary.decrypted, 2u);
    const std::vector<std::string> missing = VerifyPackage(good, &packageOnly, &summary);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0], "no line of the passwords file is the password of \"<root>\\b.txt\"");
    EXPECT_EQ(summary.decrypted, 1u);

    // A byte of a's data flipped: the package's digest finds it, and only the contents say where.
    const size_t a = good.find("a.txt", good.find("SO!#<root>\\a.txt") + 20);
    std::string flipped = good;
    flipped[a + 5 + 70000] ^= 0x04;
    auto has = [](const std::vector<std::string>& problems, const std::string& text) {
        for (const std::string& p : problems)
            if (p.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(VerifyPackage(flipped, nullptr), "damaged package")) << "the digest";
    EXPECT_FALSE(has(VerifyPackage(flipped, nullptr), "EDamagedMember"));
    const std::vector<std::string> opened = VerifyPackage(flipped, &both);
    // It is section 4 because UTF8.PAK, CIPHER.PAK and INFO.PAK come first.
    EXPECT_TRUE(has(opened, "section 4 \"<root>\\a.txt\": EDamagedMember: Encrypted data do not authenticate")) << opened[0];
}

TEST(EncryptedPackage, VerifyReportsWhatNoReaderCouldOpen) {
    TempTree tree;
    tree.Write("a.txt", "alpha");
    const std::string good =
        Build(tree, "[package]\npassword = pw\n[file]\npath = a.txt\nsource = a.txt\n");
    TSectionImage image(good);
    package::TCipherSection cipher = package::DecodeCipherSection(image.SectionData("CIPHER.PAK"));
    const std::string archive = image.ReadSection("<root>\\a.txt");
    const std::string info = image.ReadSection("INFO.PAK");
    // Writes the container by hand: SO!#, name, the byte B6, data, EO!#, name. Sections count in
    // the order given, so section 2 in a message is the second pair here.
    auto packageOf = [&](const std::vector<std::pair<std::string, std::string>>& sections) {
        std::string bytes = kRuntime;
        for (const auto& [name, data] : sections) bytes += "SO!#" + name + '\xB6' + data + "EO!#" + name;
        return bytes;
    };
    // The change is made to a copy, so the cases do not affect one another.
    auto with = [&](auto change) {
        package::TCipherSection changed = cipher;
        change(changed);
        return package::EncodeCipherSection(changed);
    };
    // With packageKey set to kNoKey the entry still says that the file has no password of its own,
    // so no question would yield its key. The archive that is cut short lacks just its last byte.
    const struct {
        const char* what;
        std::string package;
        std::string problem;
    } cases[] = {
        {"not listed", packageOf({{"CIPHER.PAK", with([](auto& c) { c.files.clear(); })}, {"<root>\\a.txt", archive}}),
         "section 2 \"<root>\\a.txt\": is encrypted, but no CIPHER.PAK lists it: the runtime cannot open it"},
        {"no CIPHER.PAK", packageOf({{"INFO.PAK", info}, {"<root>\\a.txt", archive}}),
         "section 2 \"<root>\\a.txt\": is encrypted, but no CIPHER.PAK lists it"},
        {"listed twice", packageOf({{"CIPHER.PAK", with([](auto& c) { c.files.push_back(c.files[0]); })}, {"<root>\\a.txt", archive}}),
         "CIPHER.PAK: lists \"<root>\\a.txt\" twice; the runtime takes the key of its first entry"},
        {"listed, not there", packageOf({{"CIPHER.PAK", EncodeCipherSection(cipher)}}),
         "CIPHER.PAK: lists \"<root>\\a.txt\", which is no file of the package"},
        {"damaged CIPHER.PAK", packageOf({{"CIPHER.PAK", "TSCIPHER"}, {"<root>\\a.txt", archive}}),
         "section 1 \"CIPHER.PAK\": damaged: The package's CIPHER.PAK section cannot be read"},
        {"few iterations", packageOf({{"CIPHER.PAK", with([](auto& c) { c.iterations = 1000; })}, {"<root>\\a.txt", archive}}),
         "section 1 \"CIPHER.PAK\": derives keys with 1000 iterations, fewer than the 600000"},
        {"passwords beside", packageOf({{"CIPHER.PAK", EncodeCipherSection(cipher)}, {"PASSWORD.PAK", info}, {"<root>\\a.txt", archive}}),
         "section 1 \"CIPHER.PAK\": the package also holds PASSWORD.PAK, whose passwords anyone can read back"},
        {"no password asks for its key",
         packageOf({{"CIPHER.PAK", with([](auto& c) { c.packageKey = package::kNoKey; })}, {"<root>\\a.txt", archive}}),
         "section 2 \"<root>\\a.txt\": its key is not the package password's, and no password is asked for it"},
        {"cut short", packageOf({{"CIPHER.PAK", EncodeCipherSection(cipher)}, {"<root>\\a.txt", archive.substr(0, archive.size() - 1)}}),
         "section 2 \"<root>\\a.txt\": its encrypted data have no size a run of chunks has"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> problems = VerifyPackage(c.package);
        bool found = false;
        // Other problems may be reported along with the expected one, which need not come first.
        for (const std::string& p : problems) found = found || p.rfind(c.problem, 0) == 0;
        EXPECT_TRUE(found) << c.what << ": " << (problems.empty() ? "no problem" : problems[0]);
    }
}
