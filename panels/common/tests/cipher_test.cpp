// Ticket value cipher, base64 and the EWS CSV encoding.
#include "panels/common/ticket_cipher.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Views text as the unsigned bytes the cipher functions take.
const unsigned char *U(const char *s) {
    return reinterpret_cast<const unsigned char *>(s);
}

// Encodes into a 512-byte buffer. On failure n stays -1 and an empty string comes back, so the
// mismatch shows in the caller's own check.
std::string B64(const std::string &bytes) {
    char out[512];
    int n = -1;
    EXPECT_EQ(VSPBinToB64(U(bytes.data()), int(bytes.size()), out, &n, sizeof out), 0);
    return std::string(out, size_t(n < 0 ? 0 : n));
}

// Offers 255 of the 256 bytes as capacity, with the same guard against a length left at -1.
std::string Encrypt(const std::string &plain) {
    unsigned char out[256];
    int n = -1;
    EXPECT_EQ(VSPEncrypt(U(plain.data()), int(plain.size()), out, &n, 255), 0);
    return std::string(reinterpret_cast<char *>(out), size_t(n < 0 ? 0 : n));
}

// Output byte i is input byte i XOR key byte i mod 4, so byte 5 uses key[1]. Applying the cipher
// twice restores the input.
TEST(VSPEncrypt, XorsWithTheKeyAndIsItsOwnInverse) {
    const std::string plain = "secret passcode 42!";
    const std::string sealed = Encrypt(plain);
    ASSERT_EQ(sealed.size(), plain.size());
    const VSPKey &key = VSPCipherKey();
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(sealed[i]),
                  static_cast<unsigned char>(plain[i]) ^ key[i % 4])
            << "byte " << i;
    EXPECT_EQ(Encrypt(sealed), plain);
}

// Encryption keeps the length, so the base64 size is 4 times the length divided by 3, rounded up:
// 4 bytes give 8, and 20 bytes give 28.
TEST(VSPEncrypt, TicketSizesOfPasscodeAndFCodePassword) {
    EXPECT_EQ(B64(Encrypt("1234")).size(), 8u);
    EXPECT_EQ(B64(Encrypt("ABCDEFGHIJ0123456789")).size(), 28u);
}

// Null pointers answer -1, a zero length or capacity answers -2, and a capacity below the input
// length answers -3.
TEST(VSPEncrypt, ArgumentErrorsAndShortOutput) {
    unsigned char out[8] = {};
    int n = 99;
    EXPECT_EQ(VSPEncrypt(nullptr, 4, out, &n, 8), -1);
    EXPECT_EQ(VSPEncrypt(U("abcd"), 4, nullptr, &n, 8), -1);
    EXPECT_EQ(VSPEncrypt(U("abcd"), 4, out, nullptr, 8), -1);
    EXPECT_EQ(VSPEncrypt(U("abcd"), 0, out, &n, 8), -2);
    EXPECT_EQ(VSPEncrypt(U("abcd"), 4, out, &n, 0), -2);
    // Too small: nothing written, the required length reported.
    EXPECT_EQ(VSPEncrypt(U("abcdefg"), 7, out, &n, 5), -3);
    EXPECT_EQ(n, 7);
    for (unsigned char c : out)
        EXPECT_EQ(c, 0);
    // A capacity exactly equal to the length succeeds, so no terminator is counted.
    EXPECT_EQ(VSPEncrypt(U("abcdefg"), 7, out, &n, 7), 0);
    EXPECT_EQ(n, 7);
}

struct B64Case {
    const char *bytes;
    const char *text;
};

// Each vector is checked both ways, encode and then decode. The last one exercises the '/' symbol
// of the standard alphabet.
TEST(VSPBinToB64, Rfc4648Vectors) {
    const B64Case cases[] = {{"a", "YQ=="},          {"ab", "YWI="},
                             {"abc", "YWJj"},        {"abcd", "YWJjZA=="},
                             {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x3f", "//4/"}};
    for (const auto &c : cases) {
        EXPECT_EQ(B64(c.bytes), c.text);
        unsigned char out[16];
        int n = -1;
        ASSERT_EQ(VSPB64ToBin(c.text, int(std::strlen(c.text)), out, &n, sizeof out), 0) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), size_t(n)), c.bytes);
    }
}

// A null output with capacity 0, or a capacity that is too short, answers -3 with n = 8, the size
// 4 bytes need. A null output with capacity 8 is instead an argument error (-1), and a zero length
// or negative capacity is -2.
TEST(VSPBinToB64, SizeQueryAndErrors) {
    char out[8];
    int n = 0;
    EXPECT_EQ(VSPBinToB64(U("abcd"), 4, nullptr, &n, 0), -3);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(VSPBinToB64(U("abcd"), 4, out, &n, 7), -3);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(VSPBinToB64(U("abcd"), 4, nullptr, &n, 8), -1);
    EXPECT_EQ(VSPBinToB64(nullptr, 4, out, &n, 8), -1);
    EXPECT_EQ(VSPBinToB64(U("abcd"), 4, out, nullptr, 8), -1);
    EXPECT_EQ(VSPBinToB64(U("abcd"), 0, out, &n, 8), -2);
    EXPECT_EQ(VSPBinToB64(U("abcd"), 4, out, &n, -1), -2);
}

// Data characters must form whole groups of 4, so "YWJjZA" with its 6 characters is refused with
// -2. The size query answers the decoded length after padding: "YWI=" needs 2 and "YWJjZA==" needs
// 4.
TEST(VSPB64ToBin, SizeQueryPaddingWhiteSpaceAndErrors) {
    unsigned char out[8] = {};
    int n = 0;
    EXPECT_EQ(VSPB64ToBin("YWJjZA", 6, out, &n, 8), -2);
    EXPECT_EQ(VSPB64ToBin("YWI=", 4, nullptr, &n, 0), -3);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(VSPB64ToBin("YWJjZA==", 8, out, &n, 3), -3);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(VSPB64ToBin("YWI=", 4, out, &n, 8), 0);
    EXPECT_EQ(n, 2);
    // Spaces are skipped: 8 characters holding 4 data characters decode to "abc".
    EXPECT_EQ(VSPB64ToBin(" Y W J j", 8, out, &n, 8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), size_t(n)), "abc");
    EXPECT_EQ(VSPB64ToBin("YWJj  YW", 8, out, &n, 8), -2); // last group cut short
    // A group with three pads cannot hold a whole byte, so it is refused.
    EXPECT_EQ(VSPB64ToBin("Y===", 4, out, &n, 8), -2);
    EXPECT_EQ(VSPB64ToBin("", 0, out, &n, 8), -2);
    EXPECT_EQ(VSPB64ToBin("YWJj", 4, out, &n, -1), -2);
    EXPECT_EQ(VSPB64ToBin(nullptr, 4, out, &n, 8), -1);
    EXPECT_EQ(VSPB64ToBin("YWJj", 4, nullptr, &n, 8), -1);
    EXPECT_EQ(VSPB64ToBin("YWJj", 4, out, nullptr, 8), -1);
    // The second pair answers the same.
    EXPECT_EQ(VspB64ToBin("YWI=", 4, out, &n, 8), 0);
    EXPECT_EQ(n, 2);
    char text[8];
    // 3 bytes need 4 characters, and the size answered does not count a terminator.
    EXPECT_EQ(VspBinToB64(U("abc"), 3, text, &n, 0), -3);
    EXPECT_EQ(n, 4);
}

// Malformed texts, decoded into a heap buffer of exactly the size the
// size query asked for, so the sanitizer sees any write past it.
TEST(VSPB64ToBin, MalformedTextsStayInsideTheRequiredLength) {
    const struct {
        std::string text;
        int status, produced; // produced: -1 when not checked
    } cases[] = {
        {"====", -2, -1},                // padding only
        {"A===", -2, -1},                // three pads
        {"=AAA", 0, 3},                  // a stray '=' reads as 0
        {"AA=A", 0, 3},                  // so does one inside a group
        {"YQ==YWJj", 0, 1},              // a padded group ends the data
        {"    ", 0, 0},                  // white space only
        {"Y\x80\xff=", 0, 2},            // bytes outside the alphabet
        {std::string("A\0AA", 4), 0, 3}, // a NUL inside
        {"YW\nJj\nYQ==", -2, -1},        // 12 bytes, 10 characters: cut short
        {"Y W J j Y Q=", -2, -1},        // the same with spaces
    };
    // A case whose size query does not answer -3 ends there, compared with its expected status.
    // Every other case decodes into a buffer of exactly the queried length.
    for (const auto &c : cases) {
        const int len = int(c.text.size());
        int required = -1;
        const int query = VSPB64ToBin(c.text.data(), len, nullptr, &required, 0);
        if (query != -3) {
            EXPECT_EQ(query, c.status) << c.text;
            continue;
        }
        ASSERT_GT(required, 0) << c.text;
        // Exactly the required bytes on the heap, so any write beyond the queried size lands
        // outside the vector.
        std::vector<unsigned char> out(static_cast<size_t>(required));
        int n = -1;
        EXPECT_EQ(VSPB64ToBin(c.text.data(), len, out.data(), &n, required), c.status) << c.text;
        if (c.produced >= 0) {
            EXPECT_EQ(n, c.produced) << c.text;
        }
    }
    // Lengths whose base64 would not fit an int are refused before any work.
    int n = 0;
    unsigned char byte = 0;
    // INT_MAX bytes would need more than INT_MAX base64 characters, so the call answers -2. Its
    // input is one byte long, so walking the stated length would overrun it.
    EXPECT_EQ(VSPBinToB64(&byte, INT_MAX, nullptr, &n, 0), -2);
    char blank[16] = "    ";
    // Four spaces decode to zero bytes, which decode reports as a failure by returning nullptr.
    EXPECT_EQ(decode(blank, 4, sizeof blank), nullptr); // decodes to nothing
}

// The base64 of "abc" is "YWJj", and ROT13 on its letters turns Y to L, W to J, J to W and j to w,
// giving "LJWw". Decrypt reverses both steps and terminates the text.
TEST(EwsCsv, EncryptIsBase64ThenRot13AndDecryptUndoesIt) {
    char enc[32];
    ASSERT_EQ(EwsCsvEncrypt("abc", 3, enc, 1, sizeof enc), 0);
    EXPECT_STREQ(enc, "LJWw");
    unsigned char dec[32];
    int n = 0;
    ASSERT_EQ(EwsCsvDecrypt("LJWw", 4, dec, &n, sizeof dec), 0);
    EXPECT_EQ(n, 3);
    EXPECT_STREQ(reinterpret_cast<char *>(dec), "abc");

    // A 15-byte input with punctuation and digits also survives the round trip.
    const char *secret = "Pass+word/2024=";
    ASSERT_EQ(EwsCsvEncrypt(secret, 15, enc, 1, sizeof enc), 0);
    ASSERT_EQ(EwsCsvDecrypt(enc, int(std::strlen(enc)), dec, &n, sizeof dec), 0);
    EXPECT_STREQ(reinterpret_cast<char *>(dec), secret);
}

TEST(EwsCsv, Errors) {
    char enc[8];
    unsigned char dec[8];
    int n = 0;
    EXPECT_EQ(EwsCsvEncrypt("abc", 3, enc, 0, sizeof enc), -1);
    EXPECT_EQ(EwsCsvEncrypt(nullptr, 3, enc, 1, sizeof enc), -1);
    EXPECT_EQ(EwsCsvEncrypt("abc", 3, nullptr, 1, sizeof enc), -1);
    EXPECT_EQ(EwsCsvEncrypt("abc", 0, enc, 1, sizeof enc), -2);
    EXPECT_EQ(EwsCsvEncrypt("", 1, enc, 1, sizeof enc), -2);
    EXPECT_EQ(EwsCsvEncrypt("abc", 3, enc, 1, 4), -2); // 4 characters need 5 bytes
    EXPECT_EQ(EwsCsvEncrypt("abc", 3, enc, 1, 5), 0);
    EXPECT_EQ(EwsCsvDecrypt("LJW", 3, dec, &n, sizeof dec), -2);
    EXPECT_EQ(EwsCsvDecrypt("LJWw", 4, dec, &n, 3), -2); // 3 bytes need 4
    EXPECT_EQ(EwsCsvDecrypt("LJWw", 0, dec, &n, sizeof dec), -2);
    EXPECT_EQ(EwsCsvDecrypt("LJWw", 4, nullptr, &n, sizeof dec), -1);
    // Only len characters of the text are read.
    EXPECT_EQ(EwsCsvDecrypt("LJWwXXX", 4, dec, &n, sizeof dec), 0);
    EXPECT_STREQ(reinterpret_cast<char *>(dec), "abc");
}

// encode encrypts and base64-encodes in place and returns the buffer: "1234" becomes the same 8
// characters B64(Encrypt("1234")) gives. decode restores it and zeroes every byte after the plain
// text up to the full 256-byte capacity.
TEST(EncodeDecode, InPlaceOnA256ByteBuffer) {
    char buf[256] = "1234";
    ASSERT_EQ(encode(buf, 4, sizeof buf), buf);
    EXPECT_EQ(std::strlen(buf), 8u);
    EXPECT_EQ(std::string(buf), B64(Encrypt("1234")));
    ASSERT_EQ(decode(buf, 8, sizeof buf), buf);
    EXPECT_STREQ(buf, "1234");
    for (size_t i = 4; i < sizeof buf; ++i)
        ASSERT_EQ(buf[i], 0) << "byte " << i << " not cleared";
}

// Every refusal returns nullptr and leaves the buffer as it was: a null buffer, a zero length, a
// length over the capacity, or a result with no room for its terminator.
TEST(EncodeDecode, FailuresLeaveTheBufferAlone) {
    char buf[12] = "abcdefghi";
    EXPECT_EQ(encode(nullptr, 4, 12), nullptr);
    EXPECT_EQ(encode(buf, 0, 12), nullptr);
    EXPECT_EQ(encode(buf, 13, 12), nullptr);
    // 9 bytes encode to 12 characters: no room for the terminator.
    EXPECT_EQ(encode(buf, 9, 12), nullptr);
    EXPECT_STREQ(buf, "abcdefghi");
    EXPECT_EQ(decode(buf, 9, 12), nullptr); // not a multiple of 4
    EXPECT_STREQ(buf, "abcdefghi");
    // 6 bytes give 8 characters plus a terminator, which fit in 12.
    ASSERT_EQ(encode(buf, 6, 12), buf);
    EXPECT_EQ(std::strlen(buf), 8u);
}

// The key comes from machine-wide configuration, read once per process:
// these run in a fresh process each, with the folder pointed at a test one.
class CipherKeyConfig : public ::testing::Test {
  protected:
    // The threadsafe style runs each death test in a fresh execution of the test binary, so the
    // key, read once per process, is read again from this test's folder. The process id keeps the
    // folder apart from other concurrent runs.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        dir_ = fs::temp_directory_path() / ("vl_cipher_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void WriteConfig(const std::string &text) {
        std::ofstream(dir_ / "ticket-cipher.conf") << text;
    }
    // Exits 0 when the key in use is `expected`.
    [[noreturn]] void CheckKeyInChild(const char *expected) {
        // Set in the child before its first key read, so the configuration comes from this folder.
        setenv("VL_SYSTEM_PREFERENCES_DIR", dir_.c_str(), 1);
        const VSPKey &k = VSPCipherKey();
        // Compares the four key bytes as text.
        const bool same = std::string(k.begin(), k.end()) == expected;
        fs::remove_all(dir_); // the child's own folder: TearDown does not run here
        std::exit(same ? 0 : 1);
    }
    fs::path dir_;
};

TEST_F(CipherKeyConfig, DefaultWithoutFile) {
    EXPECT_EXIT(CheckKeyInChild("KqRt"), ::testing::ExitedWithCode(0), "");
}

TEST_F(CipherKeyConfig, KeyFromFile) {
    // Comment lines, blank lines and spaces around the key line are ignored.
    WriteConfig("# device key\n\n  key = AbCd  \n");
    EXPECT_EXIT(CheckKeyInChild("AbCd"), ::testing::ExitedWithCode(0), "");
}

TEST_F(CipherKeyConfig, MalformedFileFallsBackWithWarning) {
    // A digit makes the key invalid, so the default is kept. The third argument matches the
    // warning on the child's error output.
    WriteConfig("key=Ab1d\n");
    EXPECT_EXIT(CheckKeyInChild("KqRt"), ::testing::ExitedWithCode(0), "using the default key");
}

// A key is answered only for exactly four letters after "key", with spaces allowed before '='.
// Texts that are too short, too long, contain an inner space, are commented out or are empty give
// none.
TEST(LoadVSPCipherKey, AcceptsFourLettersOnly) {
    const fs::path file = fs::temp_directory_path() / ("vl_key_" + std::to_string(getpid()));
    const struct {
        const char *text;
        const char *key; // nullptr: no key
    } cases[] = {{"key=WXyz\n", "WXyz"},
                 {"other=1\nkey =ABCD", "ABCD"},
                 {"key=ABC\n", nullptr},
                 {"key=ABCDE\n", nullptr},
                 {"key=AB D\n", nullptr},
                 {"# key=ABCD\n", nullptr},
                 {"", nullptr}};
    for (const auto &c : cases) {
        // Rewrites the same file for each case, truncating the previous text.
        std::ofstream(file) << c.text;
        const auto key = LoadVSPCipherKey(file.string());
        if (c.key) {
            ASSERT_TRUE(key) << c.text;
            EXPECT_EQ(std::string(key->begin(), key->end()), c.key);
        } else {
            EXPECT_FALSE(key) << c.text;
        }
    }
    fs::remove(file);
    // A missing file gives no key either.
    EXPECT_FALSE(LoadVSPCipherKey(file.string()));
}

} // namespace
