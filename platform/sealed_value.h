// Values sealed for the machine's filter. A job's options travel through the
// scheduler to the filter's command line, its spool files and its log, where
// other local users may read them; the secrets among them are sealed to the
// machine's key pair on the way (libsodium sealed boxes: anyone with the
// public key can seal, only the holder of the private key can open).
//
// The key pair lives in the machine settings folder (MachinePreferencesFolder()):
// "ticket-seal.key", the private key, owned by root and readable by the group
// the scheduler runs its filters as (lp), mode 0640; "ticket-seal.key.pub",
// the public key, mode 0644. Each holds its 32 bytes in base64 and a line end.
//
// A sealed value is the text "vlsealed:" followed by the base64 of the box.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vl {

inline constexpr char kSealedPrefix[] = "vlsealed:";
// The group that may read the private key: the scheduler's filters run as it.
inline constexpr char kSealKeyGroup[] = "lp";

std::string SealKeyPath();       // the private key
std::string SealPublicKeyPath(); // the public key

// Makes the key pair when the private key is missing (a pair made at the
// same moment by another process wins), and the public key from the private
// one when it is missing or does not match. Needs the right to create files
// in the folder and to give the private key to the group; false and why.
bool EnsureSealKeyPair(std::string *error);

// The 32 bytes of a key; nullopt and why (the file named) when it cannot be
// read or holds no key.
std::optional<std::string> ReadSealPublicKey(std::string *error);
std::optional<std::string> ReadSealPrivateKey(std::string *error);

bool IsSealedValue(std::string_view value);
// The sealed form of the text; nullopt for a key that is not 32 bytes.
std::optional<std::string> SealValue(const std::string &publicKey, std::string_view clear);
// The text a sealed value holds; nullopt when it is not a sealed value, not
// sealed to this key, or altered.
std::optional<std::string> OpenSealedValue(const std::string &privateKey, std::string_view sealed);

} // namespace vl
