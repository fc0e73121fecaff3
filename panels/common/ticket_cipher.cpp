// VSP cipher, base64 and the EWS CSV encoding. See ticket_cipher.h: the
// cipher is obfuscation the device expects, not protection.
#include "panels/common/ticket_cipher.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/base64.h"
#include "platform/config_file.h"
#include "platform/folders.h"
#include "platform/log.h"

namespace {

// Fallback key, used when the key file is absent or holds no valid key line.
constexpr VSPKey kDefaultKey = {'K', 'q', 'R', 't'};

// Characters outside the alphabet are not rejected (callers pass
// well-formed texts); they read as 0.
unsigned B64Value(char c) {
    return unsigned(std::max(vl::Base64Value(c), 0));
}

// Rotating a letter by 13 twice brings it back, so the same function both encodes and decodes the
// EWS CSV text. Digits, '+', '/', '=' and every other character pass through unchanged.
char Rot13(char c) {
    if (c >= 'a' && c <= 'z')
        return char((c - 'a' + 13) % 26 + 'a');
    if (c >= 'A' && c <= 'Z')
        return char((c - 'A' + 13) % 26 + 'A');
    return c;
}

// Accepts exactly four ASCII letters, so a longer, shorter or non-letter value leaves the key file
// unusable.
bool IsKeyText(const std::string &s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

} // namespace

// The key value is copied byte by byte only after IsKeyText has confirmed its four letters, so
// every byte of the key is filled.
std::optional<VSPKey> LoadVSPCipherKey(const std::string &path) {
    const auto conf = vl::ReadConfigFile(path);
    const auto it = conf.find("key");
    if (it == conf.end() || !IsKeyText(it->second))
        return std::nullopt;
    VSPKey key;
    std::copy(it->second.begin(), it->second.end(), key.begin());
    return key;
}

std::string VSPCipherKeyPath() {
    return vl::JoinPath(vl::MachinePreferencesFolder(), "ticket-cipher.conf");
}

// The key is chosen once, on the first call, and every later call returns that same key even if
// the file changes. A missing file falls back silently, but a file that is present and unusable is
// logged.
const VSPKey &VSPCipherKey() {
    static const VSPKey key = [] {
        const std::string path = VSPCipherKeyPath();
        if (!vl::FileExists(path))
            return kDefaultKey;
        if (auto k = LoadVSPCipherKey(path))
            return *k;
        vl::LogError("ticket cipher: no valid \"key=\" line of four letters in " + path +
                     "; using the default key");
        return kDefaultKey;
    }();
    return key;
}

// The checks run in order: null pointers (-1), non-positive lengths (-2), then room (-3). The
// capacity only has to reach inLen, and byte i is XORed with key byte i % 4, so the 6th byte (i =
// 5) uses key[1].
int VSPEncrypt(const unsigned char *in, int inLen, unsigned char *out, int *outLen, int outCap) {
    if (!in || !out || !outLen)
        return -1;
    if (inLen <= 0 || outCap <= 0)
        return -2;
    if (inLen > outCap) {
        *outLen = inLen;
        return -3;
    }
    const VSPKey &key = VSPCipherKey();
    for (int i = 0; i < inLen; ++i)
        out[i] = in[i] ^ key[i % 4];
    *outLen = inLen;
    return 0;
}

// A null out is allowed only with outCap 0, which is the size query. The INT_MAX / 4 * 3 bound
// keeps the encoded length, 4 characters per 3 bytes rounded up, inside an int; for 5 bytes it is
// 8.
int VSPBinToB64(const unsigned char *in, int inLen, char *out, int *outLen, int outCap) {
    if (!in || !outLen || (!out && outCap > 0))
        return -1;
    if (inLen <= 0 || outCap < 0 || inLen > INT_MAX / 4 * 3)
        return -2;
    const int required = int(vl::Base64EncodedLength(size_t(inLen)));
    if (outCap == 0 || outCap < required) {
        *outLen = required;
        return -3;
    }
    vl::Base64Encode(in, size_t(inLen), out);
    *outLen = required;
    return 0;
}

// The required size assumes no white space: "TWE=" has inLen 4 and pad 1, giving 4 / 4 * 3 - 1 = 2
// bytes. More than two trailing '=' is refused as not decoding.
int VSPB64ToBin(const char *in, int inLen, unsigned char *out, int *outLen, int outCap) {
    if (!in || !outLen || (!out && outCap > 0))
        return -1;
    if (inLen < 1 || outCap < 0 || inLen % 4 != 0)
        return -2;
    int pad = 0;
    while (pad < inLen && in[inLen - 1 - pad] == '=')
        ++pad;
    if (pad > 2)
        return -2;
    const int required = inLen / 4 * 3 - pad;
    if (outCap == 0 || outCap < required) {
        *outLen = required;
        return -3;
    }
    // Reading groups with white space skipped can only give fewer bytes than
    // required, so the writes below stay inside outCap.
    int pos = 0, n = 0;
    // Skips white space and hands out the next character, answering false once the text is used
    // up.
    auto next = [&](char &c) {
        while (pos < inLen && std::isspace(static_cast<unsigned char>(in[pos])))
            ++pos;
        if (pos >= inLen)
            return false;
        c = in[pos++];
        return true;
    };
    for (;;) {
        char g[4];
        // A clean end of input between groups ends decoding normally, and an all-white-space text
        // gives 0 bytes.
        if (!next(g[0]))
            break;
        if (!next(g[1]) || !next(g[2]) || !next(g[3]))
            return -2; // a group cut short
        // '=' is outside the alphabet and reads as 0, so padded positions add no bits to v.
        const unsigned v =
            B64Value(g[0]) << 18 | B64Value(g[1]) << 12 | B64Value(g[2]) << 6 | B64Value(g[3]);
        out[n++] = static_cast<unsigned char>(v >> 16);
        // Padding marks the last group: one '=' yields two bytes and two '=' yield one, and
        // decoding stops even if characters follow.
        if (g[3] == '=') {
            if (g[2] != '=')
                out[n++] = static_cast<unsigned char>(v >> 8);
            break;
        }
        out[n++] = static_cast<unsigned char>(v >> 8);
        out[n++] = static_cast<unsigned char>(v);
    }
    *outLen = n;
    return 0;
}

int VspBinToB64(const unsigned char *in, int inLen, char *out, int *outLen, int outCap) {
    return VSPBinToB64(in, inLen, out, outLen, outCap);
}

int VspB64ToBin(const char *in, int inLen, unsigned char *out, int *outLen, int outCap) {
    return VSPB64ToBin(in, inLen, out, outLen, outCap);
}

// Only strlen(text) is encoded; inLen is just checked to be positive.
int EwsCsvEncrypt(const char *text, int inLen, char *out, int flag, int outSize) {
    if (!text || !out || flag == 0)
        return -1;
    if (inLen <= 0 || outSize <= 0 || !*text)
        return -2;
    const size_t textLen = std::strlen(text);
    if (textLen > size_t(INT_MAX))
        return -2;
    int n = 0;
    // Passing outSize - 1 keeps one byte free for the terminator written at out[n]. Too small a
    // buffer, including outSize 1, is reported as -2 and not as -3.
    if (VspBinToB64(reinterpret_cast<const unsigned char *>(text), int(textLen), out, &n,
                    outSize - 1) != 0)
        return -2;
    for (int i = 0; i < n; ++i)
        out[i] = Rot13(out[i]);
    out[n] = '\0';
    return 0;
}

int EwsCsvDecrypt(const char *text, int inLen, unsigned char *out, int *outLen, int outCap) {
    if (!text || !out || !outLen)
        return -1;
    if (inLen <= 0 || outCap <= 0 || !*text)
        return -2;
    // strnlen bounds the copy by inLen, so the text need not be terminated within inLen bytes.
    std::string plain(text, strnlen(text, size_t(inLen)));
    for (char &c : plain)
        c = Rot13(c);
    int n = 0;
    // outCap - 1 leaves room for the terminator, so outCap 1 can hold no decoded byte and fails.
    if (VspB64ToBin(plain.data(), int(plain.size()), out, &n, outCap - 1) != 0)
        return -2;
    out[n] = '\0';
    *outLen = n;
    return 0;
}

namespace {

// Replaces the buffer's content by result + terminator, or fails untouched.
char *Replace(char *text, int bufSize, const std::vector<unsigned char> &result, int n) {
    // The result and its terminator need n + 1 bytes, so n must be below bufSize. Zeroing the
    // whole buffer first writes the terminator and clears any leftover text after it.
    if (n >= bufSize)
        return nullptr;
    std::memset(text, 0, size_t(bufSize));
    std::memcpy(text, result.data(), size_t(n));
    return text;
}

} // namespace

// The guard matches VSPBinToB64's limit. The buffer must hold the longer base64 form, so 6 bytes
// become 8 characters and need bufSize 9.
char *encode(char *text, int len, int bufSize) {
    if (!text || len <= 0 || len > bufSize || len > INT_MAX / 4 * 3)
        return nullptr;
    std::vector<unsigned char> sealed(static_cast<size_t>(len));
    int n = 0;
    if (VSPEncrypt(reinterpret_cast<unsigned char *>(text), len, sealed.data(), &n, len) != 0)
        return nullptr;
    // Sized exactly to the encoded length, which the conversion then finds sufficient.
    std::vector<unsigned char> b64(vl::Base64EncodedLength(size_t(len)));
    int m = 0;
    if (VSPBinToB64(sealed.data(), n, reinterpret_cast<char *>(b64.data()), &m, int(b64.size())) !=
        0)
        return nullptr;
    return Replace(text, bufSize, b64, m);
}

char *decode(char *text, int len, int bufSize) {
    if (!text || len <= 0 || len > bufSize)
        return nullptr;
    // Decoding never yields more bytes than characters, so len bytes are enough. A text that
    // decodes to nothing is refused as a failure.
    std::vector<unsigned char> sealed(static_cast<size_t>(len));
    int n = 0;
    if (VSPB64ToBin(text, len, sealed.data(), &n, len) != 0 || n == 0)
        return nullptr;
    std::vector<unsigned char> plain(static_cast<size_t>(n));
    int m = 0;
    // The same XOR reverses the encryption, because the cipher is its own inverse.
    if (VSPEncrypt(sealed.data(), n, plain.data(), &m, n) != 0)
        return nullptr;
    return Replace(text, bufSize, plain, m);
}
