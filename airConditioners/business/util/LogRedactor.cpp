#include "LogRedactor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kPrefixBytes = LogRedactor::kMinimumSecretLength;
constexpr unsigned kFilterBitsLog2 = 16;

std::uint32_t prefixAt(const char* bytes)
{
    std::uint32_t prefix;
    std::memcpy(&prefix, bytes, sizeof prefix);
    return prefix;
}

std::uint32_t filterSlot(std::uint32_t prefix)
{
    return (prefix * 2654435761u) >> (32 - kFilterBitsLog2);
}

std::uint64_t nextSerial()
{
    static std::atomic<std::uint64_t> serial{1};
    return serial.fetch_add(1);
}

}  // namespace

static_assert(kPrefixBytes == sizeof(std::uint32_t));

struct LogRedactor::Index {
    std::vector<std::string> secrets;
    // Secrets by their first four bytes, longest first within one prefix.
    std::unordered_map<std::uint32_t, std::vector<std::size_t>> byPrefix;
    // One bit per hashed prefix: most positions of a line are ruled out here.
    std::array<std::uint64_t, (1u << kFilterBitsLog2) / 64> filter{};

    void add(const std::string& secret)
    {
        const std::uint32_t prefix = prefixAt(secret.data());
        secrets.push_back(secret);
        auto& candidates = byPrefix[prefix];
        candidates.push_back(secrets.size() - 1);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [this](std::size_t a, std::size_t b) { return secrets[a].size() > secrets[b].size(); });
        const std::uint32_t slot = filterSlot(prefix);
        filter[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }

    // Length of the longest secret that starts at the position, or 0.
    std::size_t longestAt(std::string_view line, std::size_t position) const
    {
        if (line.size() - position < kPrefixBytes)
            return 0;
        const std::uint32_t prefix = prefixAt(line.data() + position);
        const std::uint32_t slot = filterSlot(prefix);
        if (!(filter[slot / 64] & (std::uint64_t{1} << (slot % 64))))
            return 0;
        const auto found = byPrefix.find(prefix);
        if (found == byPrefix.end())
            return 0;
        for (const std::size_t candidate : found->second) {
            const std::string& secret = secrets[candidate];
            if (line.compare(position, secret.size(), secret) == 0)
                return secret.size();
        }
        return 0;
    }
};

LogRedactor::LogRedactor() : m_serial(nextSerial()) {}

LogRedactor::~LogRedactor() = default;

void LogRedactor::addSecret(const std::string& secret)
{
    if (secret.size() < kMinimumSecretLength)
        return;
    std::lock_guard lock(m_mutex);
    if (m_index && std::find(m_index->secrets.begin(), m_index->secrets.end(), secret) != m_index->secrets.end())
        return;
    // Lines being cleaned keep the index they started with; the next ones take this copy.
    auto index = m_index ? std::make_shared<Index>(*m_index) : std::make_shared<Index>();
    index->add(secret);
    m_index = std::move(index);
    m_version.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<const LogRedactor::Index> LogRedactor::snapshot() const
{
    // Each thread keeps the index it read last and takes the lock only after a change, so
    // threads logging at once never contend here.
    struct Cached {
        std::uint64_t serial = 0;
        std::uint64_t version = 0;
        std::shared_ptr<const Index> index;
    };
    thread_local Cached cached;
    const std::uint64_t version = m_version.load(std::memory_order_acquire);
    if (cached.serial != m_serial || cached.version != version) {
        std::lock_guard lock(m_mutex);
        cached.serial = m_serial;
        cached.version = m_version.load(std::memory_order_relaxed);
        cached.index = m_index;
    }
    return cached.index;
}

namespace {

bool isC1Control(std::string_view text, std::size_t i)
{
    // U+0080..U+009F in UTF-8: some terminals read them as escape sequences.
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size()
        && static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// Appends the byte at i, escaped when it is a control character; returns how many bytes it took.
std::size_t appendOne(std::string& out, std::string_view text, std::size_t i)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != 0x7F && !isC1Control(text, i)) {
        out += static_cast<char>(byte);
        return 1;
    }
    switch (byte) {
    case '\n': out += "\\n"; return 1;
    case '\r': out += "\\r"; return 1;
    case '\t': out += "\\t"; return 1;
    default: break;
    }
    if (byte == 0xC2) {
        const auto code = static_cast<unsigned char>(text[i + 1]);
        out += "\\u00";
        out += kHex[code >> 4];
        out += kHex[code & 0xF];
        return 2;
    }
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
    return 1;
}

}  // namespace

void LogRedactor::appendEscaped(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
        i += appendOne(out, text, i);
}

std::string LogRedactor::clean(std::string_view line) const
{
    const std::shared_ptr<const Index> index = snapshot();
    std::string out;
    out.reserve(line.size() + 8);
    // A secret that overlaps the one being masked is masked with it: masking the first one
    // alone would leave the rest of the second readable.
    std::size_t maskedUpTo = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t secret = index ? index->longestAt(line, i) : 0;
        if (i < maskedUpTo) {
            maskedUpTo = std::max(maskedUpTo, i + secret);
            ++i;
            continue;
        }
        if (secret > 0) {
            out += kMask;
            maskedUpTo = i + secret;
            ++i;
            continue;
        }
        i += appendOne(out, line, i);
    }
    return out;
}
