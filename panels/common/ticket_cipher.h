// Encryption of secret ticket values (passcodes, F-code, account and print
// passwords) and of the secret columns of EWS CSV address books.
//
// The VSP cipher is a 4-byte repeating XOR: it is what the device speaks,
// and it is OBFUSCATION, NOT PROTECTION. Anyone with a ticket value or a
// phone book file can recover the secret. Do not use it for anything else.
//
// The key is machine-wide configuration (see VSPCipherKey); every host that
// writes ticket values or phone books for a device must use the device's key.
//
// Status codes: 0 success, -1 a required pointer is missing, -2 a length or
// capacity is out of range or the input does not decode, -3 the output
// capacity is too small (the produced length then holds the required length
// and nothing has been written). Buffers are the caller's.
#pragma once

#include <array>
#include <optional>
#include <string>

using VSPKey = std::array<unsigned char, 4>;

// The key in use, read once per process from the line "key=XXXX" (four ASCII
// letters) of "ticket-cipher.conf" in the machine-wide configuration folder
// (vl::MachinePreferencesFolder(): $VL_SYSTEM_PREFERENCES_DIR, default
// /etc/vantorel). Without the file the key is "KqRt"; a file without a valid
// key line gives "KqRt" too, with a logged warning.
const VSPKey &VSPCipherKey();
// Reads a key file; nullopt when it is missing or holds no valid key line.
std::optional<VSPKey> LoadVSPCipherKey(const std::string &path);
// The file VSPCipherKey reads.
std::string VSPCipherKeyPath();

// XOR with the key; its own inverse. The output holds inLen bytes.
[[nodiscard]] int VSPEncrypt(const unsigned char *in, int inLen, unsigned char *out, int *outLen,
                             int outCap);

// RFC 4648 base64 (standard alphabet, "=" padding); no terminator written.
// Capacity 0 asks for the size: -3 with the required length.
[[nodiscard]] int VSPBinToB64(const unsigned char *in, int inLen, char *out, int *outLen,
                              int outCap);
// Base64 to bytes; the text length must be a multiple of 4. White space
// before and between characters is skipped.
[[nodiscard]] int VSPB64ToBin(const char *in, int inLen, unsigned char *out, int *outLen,
                              int outCap);

// The pair the EWS CSV routines use; same behaviour as the two above.
[[nodiscard]] int VspBinToB64(const unsigned char *in, int inLen, char *out, int *outLen,
                              int outCap);
[[nodiscard]] int VspB64ToBin(const char *in, int inLen, unsigned char *out, int *outLen,
                              int outCap);

// Base64 then ROT13 of the zero-terminated text (inLen is only checked to be
// above 0); the output (outSize bytes) receives the zero-terminated result.
// flag 0 is refused with -1.
[[nodiscard]] int EwsCsvEncrypt(const char *text, int inLen, char *out, int flag, int outSize);
// ROT13 of the text (up to its terminator, at most inLen characters), then
// base64-decoded into out with room for a terminator, which is written.
[[nodiscard]] int EwsCsvDecrypt(const char *text, int inLen, unsigned char *out, int *outLen,
                                int outCap);

// In-place wrappers on a zero-terminated text in a buffer of bufSize bytes:
// encode replaces the first len bytes by the base64 of their encryption,
// decode replaces a base64 text of len bytes by its decryption. The result
// is always zero-terminated inside the buffer. They answer the buffer, or
// nullptr on failure (missing text, len not above 0 or beyond the buffer,
// result too long); the buffer is left untouched on failure.
char *encode(char *text, int len, int bufSize);
char *decode(char *text, int len, int bufSize);
