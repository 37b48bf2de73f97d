/*
 * Reads the public key line and the four-line signature text with libsodium. After the format
 * checks, the key id is compared before the file is read. The file is hashed with BLAKE2b in
 * chunks, and that hash is verified against the signature. The global signature is then verified
 * over the signature and the trusted comment, and last the comment must name the offered version.
 * Each entry point calls sodium_init first.
 */
#include "net/UpdateSignature.h"

#include <cstring>
#include <fstream>
#include <sodium.h>
#include <vector>

#ifndef DORVANE_UPDATE_KEY
#error "DORVANE_UPDATE_KEY (the minisign public key of the releases) must be defined by the build"
#endif

namespace dorvane::net {

namespace {

// 2 + 8 + 64 = 74 bytes.
constexpr std::size_t kSigLineBytes = 2 + 8 + crypto_sign_BYTES; // algorithm, key id, signature
// The text is bounded before it is split into lines.
constexpr std::size_t kMaxSignatureText = 4096;

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text) {
    // Base64 decodes to fewer bytes than its text, so a buffer of text.size() is always large
    // enough.
    std::vector<std::uint8_t> out(text.size());
    std::size_t len = 0;
    // A non-zero result means the line is not valid Base64 of this variant.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(len);
    return out;
}

// Splits on '\n' and drops one trailing '\r'. "a\n" gives one line, and "a\n\nb" gives three, the
// middle one empty.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

bool NamesVersion(std::string_view comment, std::string_view version) {
    const std::string token = "version:" + std::string(version);
    std::size_t pos = 0;
    while ((pos = comment.find(token, pos)) != std::string_view::npos) {
        // The token must stand alone: for version 1.2, "x version:1.2" matches, but "version:1.20"
        // and "aversion:1.2" do not.
        const bool startOk = pos == 0 || comment[pos - 1] == ' ' || comment[pos - 1] == '\t';
        const std::size_t end = pos + token.size();
        const bool endOk = end == comment.size() || comment[end] == ' ' || comment[end] == '\t';
        if (startOk && endOk) return true;
        pos = end;
    }
    return false;
}

// An unkeyed hash of the largest length, computed in 64 KiB reads, so the file is never held in
// memory whole.
bool Blake2bOfFile(const std::filesystem::path& path, std::uint8_t (&hash)[crypto_generichash_BYTES_MAX]) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, sizeof hash);
    std::vector<char> buffer(1 << 16);
    // The last, partial read sets EOF but still counts through gcount.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = in.gcount();
        if (got > 0)
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(got));
    }
    // bad() separates a read error from the normal failbit at end of file.
    if (in.bad()) return false;
    crypto_generichash_final(&state, hash, sizeof hash);
    return true;
}

} // namespace

std::optional<UpdateKey> ParseUpdateKey(std::string_view text) {
    if (sodium_init() < 0) return std::nullopt;
    const auto lines = Lines(text);
    for (std::string_view line : lines) {
        // The first line that is neither empty nor a comment decides. A bad one fails the parse
        // instead of trying the next line.
        if (line.empty() || line.starts_with("untrusted comment:")) continue;
        const auto bytes = FromBase64(line);
        // 42 bytes: the two algorithm bytes, the 8-byte id and the 32-byte key.
        if (!bytes || bytes->size() != 2 + 8 + 32 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
            return std::nullopt;
        UpdateKey k;
        std::memcpy(k.id.data(), bytes->data() + 2, 8);
        std::memcpy(k.key.data(), bytes->data() + 10, 32);
        return k;
    }
    return std::nullopt;
}

SignatureCheck CheckUpdateSignature(const std::filesystem::path& path, std::string_view signatureText,
                                    const UpdateKey& key, std::string_view version) {
    if (sodium_init() < 0 || signatureText.size() > kMaxSignatureText) return SignatureCheck::Malformed;
    const auto lines = Lines(signatureText);
    constexpr std::string_view kTrusted = "trusted comment: ";
    if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(kTrusted))
        return SignatureCheck::Malformed;
    const auto sig = FromBase64(lines[1]);
    const auto global = FromBase64(lines[3]);
    const std::string_view comment = lines[2].substr(kTrusted.size());
    // Only the hashed form ("ED"), which the tool makes by default; the file is read once, not held.
    if (!sig || sig->size() != kSigLineBytes || (*sig)[0] != 'E' || (*sig)[1] != 'D' || !global ||
        global->size() != crypto_sign_BYTES)
        return SignatureCheck::Malformed;
    // The id is compared before any hashing, so another key's signature gives WrongKey without
    // reading the file.
    if (std::memcmp(sig->data() + 2, key.id.data(), key.id.size()) != 0) return SignatureCheck::WrongKey;
    const std::uint8_t* signature = sig->data() + 10;

    std::uint8_t hash[crypto_generichash_BYTES_MAX];
    if (!Blake2bOfFile(path, hash)) return SignatureCheck::Unreadable;
    // The signature covers the 64-byte hash, not the file bytes.
    if (crypto_sign_verify_detached(signature, hash, sizeof hash, key.key.data()) != 0)
        return SignatureCheck::BadSignature;
    // The global signature covers the signature bytes followed by the comment text, so the comment
    // can neither be changed nor moved to another signature.
    std::vector<std::uint8_t> signedComment(signature, signature + crypto_sign_BYTES);
    signedComment.insert(signedComment.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global->data(), signedComment.data(), signedComment.size(),
                                    key.key.data()) != 0)
        return SignatureCheck::BadSignature;
    // The version is checked only after the comment is proven signed.
    return NamesVersion(comment, version) ? SignatureCheck::Good : SignatureCheck::WrongVersion;
}

const std::optional<UpdateKey>& BuiltInUpdateKey() {
    // Parsed once, on the first call. Every later call returns the same result.
    static const std::optional<UpdateKey> key = ParseUpdateKey(DORVANE_UPDATE_KEY);
    return key;
}

} // namespace dorvane::net
