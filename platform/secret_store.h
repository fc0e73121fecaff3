// Secrets a person asked us to remember between jobs (print passwords), kept
// in the desktop's secret store: the Secret Service of the session bus (a
// keyring), which encrypts them under the person's login. Nothing here ever
// writes a secret to a file, a log or a command line.
//
// Where the session offers no secret store (no session bus, no provider, a
// locked keyring that cannot be unlocked) every call answers
// SecretStatus::unavailable at once and the caller simply does not remember.
#pragma once

#include <string>

namespace vl {

enum class SecretStatus {
    ok,
    notFound,    // lookup: nothing stored under the key
    unavailable, // no secret store in this session, or it refused
};

// What a secret belongs to. All three are stored as clear attributes of the
// item (they are not secret); only the secret itself is encrypted.
struct SecretKey {
    std::string printer; // the queue
    std::string field;   // which password of which window
    std::string user;    // the user ID it goes with
};

// Stores or replaces the secret; label is what the keyring shows the person.
SecretStatus StoreSecret(const SecretKey &key, const std::string &label, const std::string &secret);
SecretStatus LookupSecret(const SecretKey &key, std::string *secret);
// ok also when nothing was stored.
SecretStatus RemoveSecret(const SecretKey &key);

} // namespace vl
