/*
 * Turns a pass form into a self-describing text and checks later pass forms against it. A new text
 * gets a random salt and the current iteration count; a check reads both back out of the text,
 * repeats the derivation and compares the results. One strict parser decides what counts as a
 * digest for both isDigest() and matches().
 */
#include "PasswordDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <string_view>
#include <vector>

namespace cloudstandin {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr int kIterations = 20000;
// Bounds the work that a stored text can demand of a single check. kIterations must stay at or
// below it, or new digests would be refused by parts().
constexpr int kMaxIterations = 1000000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kDigestBytes = 32;

std::string hex(const std::vector<unsigned char>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

// Accepts only what hex() writes: lower-case digits, two per byte. The pair "af" becomes 10 << 4 |
// 15, which is 175. Empty text gives an empty list, which parts() refuses separately.
std::optional<std::vector<unsigned char>> unhex(std::string_view text)
{
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = value(text[i]);
        const int low = value(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<unsigned char>(high << 4 | low));
    }
    return bytes;
}

std::optional<std::vector<unsigned char>> derive(const std::string& passForm, const std::vector<unsigned char>& salt,
                                                 int iterations)
{
    std::vector<unsigned char> out(kDigestBytes);
    if (PKCS5_PBKDF2_HMAC(passForm.data(), static_cast<int>(passForm.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
        return std::nullopt;
    return out;
}

struct Parts {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> digest;
};

std::optional<Parts> parts(const std::string& text)
{
    const std::string_view view(text);
    // For "pbkdf2-sha256$20000$..." the first two signs are at 13 and 19, so the count is the five
    // characters from 14. A missing sign carries npos through to the test on the third.
    const size_t first = view.find('$');
    const size_t second = first == std::string_view::npos ? first : view.find('$', first + 1);
    const size_t third = second == std::string_view::npos ? second : view.find('$', second + 1);
    if (third == std::string_view::npos || view.substr(0, first) != kScheme)
        return std::nullopt;
    Parts out;
    const std::string_view count = view.substr(first + 1, second - first - 1);
    // Seven digits reach at most 9999999, so the sum below cannot overflow an int before the range
    // is checked.
    if (count.empty() || count.size() > 7)
        return std::nullopt;
    for (char c : count) {
        if (c < '0' || c > '9')
            return std::nullopt;
        out.iterations = out.iterations * 10 + (c - '0');
    }
    auto salt = unhex(view.substr(second + 1, third - second - 1));
    // Takes everything after the third sign, so a further "$" fails as a non-hexadecimal
    // character.
    auto digest = unhex(view.substr(third + 1));
    if (out.iterations < 1 || out.iterations > kMaxIterations || !salt || salt->empty() || !digest
        || digest->size() != kDigestBytes)
        return std::nullopt;
    out.salt = std::move(*salt);
    out.digest = std::move(*digest);
    return out;
}

}  // namespace

// The result is empty when the random source or the derivation fails, so a caller must check for
// that before storing it.
std::string PasswordDigest::of(const std::string& passForm)
{
    std::vector<unsigned char> salt(kSaltBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1)
        return {};
    const auto digest = derive(passForm, salt, kIterations);
    if (!digest)
        return {};
    return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + hex(salt) + "$" + hex(*digest);
}

bool PasswordDigest::isDigest(const std::string& text)
{
    return parts(text).has_value();
}

bool PasswordDigest::matches(const std::string& digest, const std::string& passForm)
{
    const auto kept = parts(digest);
    if (!kept)
        return false;
    // Using the stored count rather than kIterations keeps older digests valid when that constant
    // changes.
    const auto derived = derive(passForm, kept->salt, kept->iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ. Both buffers hold kDigestBytes:
    // parts() checks one and derive() sizes the other.
    return derived && CRYPTO_memcmp(derived->data(), kept->digest.data(), kDigestBytes) == 0;
}

}  // namespace cloudstandin
