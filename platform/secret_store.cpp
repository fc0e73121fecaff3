/*
 * Stores, looks up and removes passwords in the session's Secret Service through libsecret's
 * synchronous password calls, each item found by the three attributes of a SecretKey under one
 * schema. Each call hands its result and GError to Answer, which turns them into a SecretStatus
 * and frees the error; each caller then remaps notFound to what it means for that operation.
 */
#include "platform/secret_store.h"

#include <libsecret/secret.h>

namespace vl {

namespace {

// Our items in the keyring; the attribute names are part of what is stored.
const SecretSchema kSchema = {"com.vantorel.PrintPassword",
                              SECRET_SCHEMA_NONE,
                              {{"printer", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"field", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// Any error (no bus, no provider, locked, prompt dismissed) means the store
// cannot be used now; the message may name the bus, never the secret.
SecretStatus Answer(bool done, GError *error) {
    // An error wins over the result, so a failed call never reads as notFound.
    if (error) {
        g_error_free(error);
        return SecretStatus::unavailable;
    }
    return done ? SecretStatus::ok : SecretStatus::notFound;
}

} // namespace

SecretStatus StoreSecret(const SecretKey &key, const std::string &label,
                         const std::string &secret) {
    GError *error = nullptr;
    // Stored in the default collection; the attributes follow as name, value pairs ended by
    // nullptr, matching the schema's names.
    gboolean done =
        secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                   secret.c_str(), nullptr, &error, "printer", key.printer.c_str(),
                                   "field", key.field.c_str(), "user", key.user.c_str(), nullptr);
    SecretStatus status = Answer(done, error);
    // Storing has no nothing-found case: false without an error still means the store refused.
    return status == SecretStatus::notFound ? SecretStatus::unavailable : status;
}

SecretStatus LookupSecret(const SecretKey &key, std::string *secret) {
    GError *error = nullptr;
    gchar *found =
        secret_password_lookup_sync(&kSchema, nullptr, &error, "printer", key.printer.c_str(),
                                    "field", key.field.c_str(), "user", key.user.c_str(), nullptr);
    // A null result without an error means no item matched the three attributes.
    SecretStatus status = Answer(found != nullptr, error);
    if (found) {
        if (secret)
            *secret = found;
        secret_password_free(found); // wipes the copy
    }
    return status;
}

SecretStatus RemoveSecret(const SecretKey &key) {
    GError *error = nullptr;
    gboolean removed =
        secret_password_clear_sync(&kSchema, nullptr, &error, "printer", key.printer.c_str(),
                                   "field", key.field.c_str(), "user", key.user.c_str(), nullptr);
    SecretStatus status = Answer(removed, error);
    // Nothing to clear is what a removal wants, so notFound becomes ok.
    return status == SecretStatus::notFound ? SecretStatus::ok : status;
}

} // namespace vl
