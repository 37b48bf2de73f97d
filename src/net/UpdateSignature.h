#pragma once
// Checks an update download against its detached signature, in the format of the
// minisign tool: an Ed25519 signature over the BLAKE2b-512 hash of the file, and a second
// signature over the first one and its trusted comment. The trusted comment must name the
// version that was offered ("version:X"), so an older signed installer cannot be passed
// off as a newer one.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace dorvane::net {

struct UpdateKey {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> key{};
};

// A public key as minisign writes it: the Base64 line, alone or after its comment line.
std::optional<UpdateKey> ParseUpdateKey(std::string_view text);

enum class SignatureCheck {
    Good,
    Malformed,    // not a signature file of this format
    WrongKey,     // made with another key
    BadSignature, // the file or the comment was changed
    WrongVersion, // signed, but for another version
    Unreadable,   // the downloaded file could not be read
};

// Checks the file at path against signatureText with key; version is the offered one.
SignatureCheck CheckUpdateSignature(const std::filesystem::path& path, std::string_view signatureText,
                                    const UpdateKey& key, std::string_view version);

// The key built into the program (the build's DORVANE_UPDATE_KEY); nothing when it is not a key.
const std::optional<UpdateKey>& BuiltInUpdateKey();

} // namespace dorvane::net
