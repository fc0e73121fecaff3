/*
 * Turns phone book passwords and CSV secrets to and from their stored text, and base64 text to and
 * from bytes, through the ticket cipher's C-style routines. Each function copies its input into a
 * buffer it owns, passes the routine that buffer's capacity, and turns a non-zero result or a
 * refusal into an empty optional (or an empty string for encoding). The stored-secret pair works
 * in place in one fixed, zero-filled buffer. The other three size a separate output buffer from
 * the input length and keep only the byte count the routine reports.
 */
#include "panels/fax/phonebook/fax_secret.h"

#include <cstring>
#include <vector>

#include "panels/common/ticket_cipher.h"

namespace {
// The buffer size the panels use for secret texts.
constexpr int kSecretBufferSize = 256;
} // namespace

std::optional<std::string> EncodeStoredSecret(std::string_view plain) {
    char buffer[kSecretBufferSize] = {};
    // The length must stay below the buffer size, so at least one zero byte is left after the
    // copy: 255 bytes are accepted and 256 are refused.
    if (plain.empty() || plain.size() >= sizeof buffer)
        return std::nullopt;
    plain.copy(buffer, plain.size());
    if (!encode(buffer, static_cast<int>(plain.size()), sizeof buffer))
        return std::nullopt;
    // The result is read up to the first zero byte. The buffer was zero-filled, so this is where
    // the routine's output ends.
    return std::string(buffer);
}

std::optional<std::string> DecodeStoredSecret(std::string_view stored) {
    char buffer[kSecretBufferSize] = {};
    if (stored.empty() || stored.size() >= sizeof buffer)
        return std::nullopt;
    stored.copy(buffer, stored.size());
    if (!decode(buffer, static_cast<int>(stored.size()), sizeof buffer))
        return std::nullopt;
    return std::string(buffer);
}

std::optional<std::string> EwsDecode(std::string_view encoded) {
    std::string text(encoded);
    // The output is given one byte more than the input text.
    std::vector<unsigned char> out(text.size() + 1);
    int produced = 0;
    if (text.empty() || EwsCsvDecrypt(text.c_str(), static_cast<int>(text.size()), out.data(),
                                      &produced, static_cast<int>(out.size())) != 0)
        return std::nullopt;
    // Only the byte count the routine reports is kept, so zero bytes inside the decoded secret
    // survive.
    return std::string(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(produced));
}

std::optional<std::string> Base64Decode(std::string_view text) {
    // Every 4 base64 characters give at most 3 bytes, plus one spare byte. For example, 8
    // characters give room for 7 bytes.
    std::vector<unsigned char> out(text.size() / 4 * 3 + 1);
    int produced = 0;
    if (VSPB64ToBin(text.data(), static_cast<int>(text.size()), out.data(), &produced,
                    static_cast<int>(out.size())) != 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(produced));
}

std::string Base64Encode(std::string_view bytes) {
    if (bytes.empty())
        return {};
    // Room for the padded form: 4 bytes need (4 + 2) / 3 * 4 = 8 characters. The string is then
    // cut to the count actually produced.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    int produced = 0;
    if (VSPBinToB64(reinterpret_cast<const unsigned char *>(bytes.data()),
                    static_cast<int>(bytes.size()), out.data(), &produced,
                    static_cast<int>(out.size())) != 0)
        return {};
    out.resize(static_cast<size_t>(produced));
    return out;
}
