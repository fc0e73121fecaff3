/*
 * Keeps a machine-wide libsodium key pair in two files and seals or opens short values with it.
 * EnsureSealKeyPair starts the library, creates the private key only when its file is missing,
 * reads it back, derives the public key with PublicKeyOf and rewrites the public file only when
 * its text differs. Both files hold base64 text and a line end and are read through ReadKey, which
 * accepts exactly 32 decoded bytes. SealValue and OpenSealedValue take raw 32-byte keys, as
 * ReadSealPublicKey and ReadSealPrivateKey return them, and exchange the prefix followed by the
 * base64 of a sealed box.
 */
#include "platform/sealed_value.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"

namespace vl {

namespace {

// Both halves have the same size, so ReadKey checks either file against this one length.
constexpr size_t kKeyBytes = crypto_box_SECRETKEYBYTES;
static_assert(crypto_box_PUBLICKEYBYTES == kKeyBytes);

// sodium_init may be called repeatedly; a negative result means the library cannot be used, so
// callers check it before sealing, opening or making keys.
bool Ready() {
    return sodium_init() >= 0;
}

std::string Base64(const unsigned char *bytes, size_t n) {
    // The encoded length counts a terminating NUL, which the resize below drops: 32 key bytes give
    // 44 characters.
    std::string text(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, n, sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The bytes of a base64 text, the whole text or nothing.
std::optional<std::string> FromBase64(std::string_view text) {
    // Room for at least the decoded bytes: a 44-character key text gives 36 bytes of room, and n
    // comes back as 32.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    size_t n = 0;
    const char *end = nullptr;
    // With end given, decoding may stop without failing at a character that is not base64, so the
    // end comparison is what refuses trailing text.
    if (sodium_base642bin(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size(),
                          text.data(), text.size(), nullptr, &n, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(n);
    return bytes;
}

std::optional<std::string> ReadKey(const std::string &path, std::string *error) {
    auto fail = [&](const std::string &why) -> std::optional<std::string> {
        if (error)
            *error = "cannot read the sealing key " + path + ": " + why;
        return std::nullopt;
    };
    // Cleared first so a failure that sets no errno reads "not readable" instead of some older
    // error.
    errno = 0;
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text)
        return fail(errno ? std::strerror(errno) : "not readable");
    // The line end the key files are written with, LF or CRLF, is not base64 and would fail the
    // end check in FromBase64.
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r'))
        text->pop_back();
    std::optional<std::string> key = FromBase64(*text);
    if (!key || key->size() != kKeyBytes)
        return fail("it holds no key");
    return key;
}

// Derives the public half from the private one by base-point multiplication, matching the pair
// crypto_box_keypair makes; privateKey must hold 32 bytes.
std::string PublicKeyOf(const std::string &privateKey) {
    unsigned char pk[kKeyBytes];
    crypto_scalarmult_base(pk, reinterpret_cast<const unsigned char *>(privateKey.data()));
    return std::string(reinterpret_cast<char *>(pk), kKeyBytes);
}

// Writes the private key beside its place and links it in: a key another
// process made first stays. The group of the scheduler's filters may read it.
bool CreatePrivateKey(const std::string &path, std::string *error) {
    unsigned char pk[kKeyBytes], sk[kKeyBytes];
    // Only the private half is kept; EnsureSealKeyPair derives the public file from it afterwards.
    crypto_box_keypair(pk, sk);
    std::string text = Base64(sk, kKeyBytes) + "\n";
    sodium_memzero(sk, sizeof sk);
    // The temporary file sits in the key's own folder so link below stays on one file system;
    // mkstemp creates it with mode 0600.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        *error = "cannot create the sealing key in " + DeletingLastPathComponent(path) + ": " +
                 std::strerror(errno);
        return false;
    }
    const group *filters = getgrnam(kSealKeyGroup);
    std::string why;
    // Group and mode are set before the key bytes are written, so the bytes never sit in a file
    // with other rights; fsync makes the file complete before it is linked in.
    if (!filters)
        why = std::string("there is no group ") + kSealKeyGroup + " for the scheduler's filters";
    else if (fchown(fd, geteuid(), filters->gr_gid) != 0)
        why = std::string("cannot give it to the group ") + kSealKeyGroup + ": " +
              std::strerror(errno) + " (set the queue up as root)";
    else if (fchmod(fd, 0640) != 0 ||
             write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
             fsync(fd) != 0)
        why = std::strerror(errno);
    // Wiped whether or not the write worked.
    sodium_memzero(text.data(), text.size());
    if (close(fd) != 0 && why.empty())
        why = std::strerror(errno);
    // link never replaces an existing path, so a key another process linked first stays and EEXIST
    // counts as success; the temporary name is removed in every case.
    if (why.empty() && link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        why = std::strerror(errno);
    unlink(tmp.c_str());
    if (!why.empty())
        *error = "cannot make the sealing key " + path + ": " + why;
    return why.empty();
}

} // namespace

std::string SealKeyPath() {
    return JoinPath(MachinePreferencesFolder(), "ticket-seal.key");
}

std::string SealPublicKeyPath() {
    return JoinPath(MachinePreferencesFolder(), "ticket-seal.key.pub");
}

// The else-if chain stops at the first failure with its reason in why; an existing private key
// skips creation and goes straight to reading.
bool EnsureSealKeyPair(std::string *error) {
    std::string why;
    if (!Ready()) {
        why = "the cryptography library does not start";
    } else if (!CreateFolder(MachinePreferencesFolder())) {
        why = "cannot create the folder " + MachinePreferencesFolder();
    } else if (!FileExists(SealKeyPath()) && !CreatePrivateKey(SealKeyPath(), &why)) {
        // why says it
    } else if (std::optional<std::string> key = ReadKey(SealKeyPath(), &why)) {
        std::string publicKey = PublicKeyOf(*key);
        sodium_memzero(key->data(), key->size());
        std::string text =
            Base64(reinterpret_cast<const unsigned char *>(publicKey.data()), publicKey.size()) +
            "\n";
        // A missing public file reads as nullopt, which never equals the text, so it is written;
        // an equal one is left untouched.
        if (ReadWholeFile(SealPublicKeyPath()) != text &&
            !WriteFileAtomically(SealPublicKeyPath(), text, 0644))
            why = "cannot write the public sealing key " + SealPublicKeyPath();
    }
    // error may be null; the result alone then tells success.
    if (!why.empty() && error)
        *error = why;
    return why.empty();
}

std::optional<std::string> ReadSealPublicKey(std::string *error) {
    return ReadKey(SealPublicKeyPath(), error);
}

std::optional<std::string> ReadSealPrivateKey(std::string *error) {
    return ReadKey(SealKeyPath(), error);
}

bool IsSealedValue(std::string_view value) {
    return value.starts_with(kSealedPrefix);
}

std::optional<std::string> SealValue(const std::string &publicKey, std::string_view clear) {
    if (publicKey.size() != kKeyBytes || !Ready())
        return std::nullopt;
    // The box is the clear text plus crypto_box_SEALBYTES, the ephemeral public key and the
    // authentication tag; an empty clear text still seals.
    std::string box(clear.size() + crypto_box_SEALBYTES, '\0');
    if (crypto_box_seal(reinterpret_cast<unsigned char *>(box.data()),
                        reinterpret_cast<const unsigned char *>(clear.data()), clear.size(),
                        reinterpret_cast<const unsigned char *>(publicKey.data())) != 0)
        return std::nullopt;
    return kSealedPrefix + Base64(reinterpret_cast<const unsigned char *>(box.data()), box.size());
}

std::optional<std::string> OpenSealedValue(const std::string &privateKey, std::string_view sealed) {
    if (privateKey.size() != kKeyBytes || !IsSealedValue(sealed) || !Ready())
        return std::nullopt;
    std::optional<std::string> box = FromBase64(sealed.substr(std::strlen(kSealedPrefix)));
    // A box shorter than the overhead cannot hold a value, and this check keeps the subtraction
    // below from wrapping.
    if (!box || box->size() < crypto_box_SEALBYTES)
        return std::nullopt;
    // Opening a sealed box needs both halves of the pair; the public one is derived again on each
    // call.
    std::string publicKey = PublicKeyOf(privateKey);
    std::string clear(box->size() - crypto_box_SEALBYTES, '\0');
    if (crypto_box_seal_open(reinterpret_cast<unsigned char *>(clear.data()),
                             reinterpret_cast<const unsigned char *>(box->data()), box->size(),
                             reinterpret_cast<const unsigned char *>(publicKey.data()),
                             reinterpret_cast<const unsigned char *>(privateKey.data())) != 0)
        return std::nullopt;
    return clear;
}

} // namespace vl
