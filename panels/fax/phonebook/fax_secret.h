// Secret and base64 texts of the phone book files and CSV imports, over the ticket value cipher.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Phone book file passwords: cipher-encrypted, then base64 with padding.
std::optional<std::string> EncodeStoredSecret(std::string_view plain);
std::optional<std::string> DecodeStoredSecret(std::string_view stored);

// CSV secrets (base64 with ROT13 letters).
std::optional<std::string> EwsDecode(std::string_view encoded);

std::optional<std::string> Base64Decode(std::string_view text);
std::string Base64Encode(std::string_view bytes);
