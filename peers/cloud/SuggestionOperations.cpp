/*
 * Plays a feedback service in memory: the handlers take suggestions with pictures, list a user's
 * conversation and hand pictures back, while the public methods fill and inspect the same data.
 * Both sides meet in one State, whose mutex guards the containers and counters. A sent picture is
 * decoded and stored under a fresh address that goes into the message; list() gives the address
 * out, and picture() looks it up and encodes the bytes again.
 */
#include "SuggestionOperations.h"

#include "AccountOperations.h"
#include "CloudStandin.h"
#include "SessionUser.h"

#include <ctime>
#include <cstdio>
#include <mutex>
#include <set>

namespace cloudstandin {

namespace {

constexpr const char* kParam = "ERROR_PARAM";
constexpr const char* kServer = "ERROR_SERVER";
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the position of c in kAlphabet, so 'b' is 1 + 26 = 27, and -1 for other characters, '='
// included.
int sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

StandinField messageField(const SuggestionOperations::Message& message)
{
    std::vector<StandinField> fields{{"suggestion_id", message.suggestionId},
                                     {"message_info", message.info},
                                     {"flag", message.flag},
                                     {"createdate", message.createdate}};
    // Numbering starts at 1, so two pictures give pic1_url and pic2_url; a message without
    // pictures has just the four fields above.
    for (std::size_t i = 0; i < message.picUrls.size(); ++i)
        fields.emplace_back("pic" + std::to_string(i + 1) + "_url", message.picUrls[i]);
    return StandinField("message_info_node", std::move(fields));
}

}  // namespace

// Owned jointly by the object and its handlers. Apart from the accounts reference, the data
// members are to be touched with the mutex held; newAddressLocked() leaves the locking to its
// caller, as one thread cannot lock a std::mutex twice.
struct SuggestionOperations::State {
    const AccountOperations& accounts;
    mutable std::mutex mutex;
    std::map<std::string, std::vector<Message>> conversations;  // user -> messages
    std::map<std::string, std::string> pictures;                // address -> bytes
    std::map<std::string, int> pictureRequests;                 // address -> count
    std::set<std::string> dropped;                              // addresses answered by a drop
    std::vector<Sent> sent;
    int nextSuggestion = 1;
    int nextPicture = 1;

    explicit State(const AccountOperations& accountOperations) : accounts(accountOperations) {}

    std::string newAddressLocked()
    {
        // The name is 2 + 15 + 4 = 21 characters, the first being fb000000000000001.jpg. The
        // counter moves on with each call, so generated addresses do not repeat.
        char name[32];
        std::snprintf(name, sizeof name, "fb%015d.jpg", nextPicture++);
        return std::string(kPictureAddressPrefix) + name;
    }

    // When the message came in, by the local clock, with the fraction the service writes.
    static std::string stampLocked()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(stamp) + ".5";
    }

    StandinReply send(const RecordedRequest& request)
    {
        return withSessionUser(accounts, mutex, request, [&](const std::string& user) {
            // All pictures are decoded before anything is stored, so one bad or empty picture
            // refuses the whole suggestion and leaves the conversation, the pictures and the
            // numbering as they were.
            std::vector<std::string> decoded;
            for (const StandinField& field : request.fields) {
                if (field.name != "suggestion_pic_node")
                    continue;
                const auto bytes = decodeBase64(field.child("pic_base64"));
                if (!bytes || bytes->empty())
                    return StandinReply::code(kParam, std::string("a picture is not Base64"));
                decoded.push_back(*bytes);
            }
            Message message;
            message.suggestionId = "S" + std::to_string(nextSuggestion);
            message.info = request.field("suggestion_content");
            message.flag = "1";
            message.createdate = stampLocked();
            ++nextSuggestion;
            // Addresses are given in request order, so picUrls[0] belongs to the first picture
            // node.
            for (const std::string& bytes : decoded) {
                const std::string address = newAddressLocked();
                pictures[address] = bytes;
                message.picUrls.push_back(address);
            }
            conversations[user].push_back(message);
            sent.push_back({user, message.info, decoded});
            return StandinReply::ok();
        });
    }

    StandinReply list(const RecordedRequest& request)
    {
        return withSessionUser(accounts, mutex, request, [&](const std::string& user) {
            std::vector<StandinField> nodes;
            // operator[] adds an empty conversation for a user without one, so the answer is an
            // empty list and not an error.
            for (const Message& message : conversations[user])
                nodes.push_back(messageField(message));
            return StandinReply::ok({StandinField("message_info_list", std::move(nodes))});
        });
    }

    StandinReply picture(const RecordedRequest& request)
    {
        return withSessionUser(accounts, mutex, request, [&](const std::string&) {
            const std::string address = request.field("pic_url");
            // Counted before the checks, so requests that end in a drop or name an unknown picture
            // show in pictureRequests() too. The drop is tested next and wins over a stored
            // picture.
            ++pictureRequests[address];
            if (dropped.count(address))
                return StandinReply::drop();
            const auto found = pictures.find(address);
            if (found == pictures.end())
                return StandinReply::code(kServer, std::string("no such picture"));
            return StandinReply::ok({StandinField("pic_base64", encodeBase64(found->second))});
        });
    }
};

SuggestionOperations::SuggestionOperations(CloudStandin& standin, const AccountOperations& accounts)
    : m_standin(standin)
    , m_state(std::make_shared<State>(accounts))
{
    // The handlers capture the shared state, not this, so one still running after the destructor
    // finds its data alive. The account operations are held by reference and are not kept alive
    // this way.
    auto state = m_state;
    standin.addOperation(kSendPath, [state](const RecordedRequest& r) { return state->send(r); });
    standin.addOperation(kGetFeedbackPath, [state](const RecordedRequest& r) { return state->list(r); });
    standin.addOperation(kGetPicturePath, [state](const RecordedRequest& r) { return state->picture(r); });
}

SuggestionOperations::~SuggestionOperations()
{
    for (const char* path : {kSendPath, kGetFeedbackPath, kGetPicturePath})
        m_standin.removeOperation(path);
}

void SuggestionOperations::setConversation(const std::string& user, std::vector<Message> messages)
{
    std::lock_guard lock(m_state->mutex);
    m_state->conversations[user] = std::move(messages);
}

void SuggestionOperations::addMessage(const std::string& user, Message message)
{
    std::lock_guard lock(m_state->mutex);
    m_state->conversations[user].push_back(std::move(message));
}

// Returns a copy taken under the lock, and uses find() so that asking adds no entry.
std::vector<SuggestionOperations::Message> SuggestionOperations::conversation(const std::string& user) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->conversations.find(user);
    return found == m_state->conversations.end() ? std::vector<Message>{} : found->second;
}

std::string SuggestionOperations::addPicture(const std::string& address, std::string bytes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->pictures[address] = std::move(bytes);
    return address;
}

std::string SuggestionOperations::addPicture(std::string bytes)
{
    std::lock_guard lock(m_state->mutex);
    const std::string address = m_state->newAddressLocked();
    m_state->pictures[address] = std::move(bytes);
    return address;
}

std::optional<std::string> SuggestionOperations::picture(const std::string& address) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->pictures.find(address);
    return found == m_state->pictures.end() ? std::nullopt : std::optional(found->second);
}

std::vector<SuggestionOperations::Sent> SuggestionOperations::sent() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->sent;
}

int SuggestionOperations::pictureRequests(const std::string& address) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->pictureRequests.find(address);
    return found == m_state->pictureRequests.end() ? 0 : found->second;
}

// The address need not hold a picture, and the drop stays for the life of the state.
void SuggestionOperations::dropRequestsFor(const std::string& address)
{
    std::lock_guard lock(m_state->mutex);
    m_state->dropped.insert(address);
}

// Collects 6 bits a symbol and gives out a byte whenever 8 are there. "TWE=" has the values 19, 22
// and 4: after W, 12 bits give 4D and leave 4; after E, 10 bits give 61 and leave 2, which are
// dropped, so the result is "Ma".
std::optional<std::string> SuggestionOperations::decodeBase64(const std::string& text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    int padding = 0;
    int symbols = 0;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            ++symbols;
            continue;
        }
        const int value = sextet(c);
        if (value < 0 || padding > 0)
            return std::nullopt;  // a stranger, or data after the padding
        ++symbols;
        // Older bits run off the top of the unsigned buffer, which is harmless as at most the low
        // 12 are still wanted.
        buffer = (buffer << 6) | unsigned(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((buffer >> bits) & 0xFF);
        }
    }
    // Padding counts as symbols, so "TWE" without its "=" is refused, and so is "A===" with three.
    // An empty text passes and gives empty bytes, which send() refuses for itself.
    if (symbols % 4 != 0 || padding > 2)
        return std::nullopt;
    return out;
}

std::string SuggestionOperations::encodeBase64(const std::string& bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes of the last group count as zero bits. "Ma" makes n 4D6100, whose sextets
        // 19, 22 and 4 give "TWE"; the fourth place has no byte behind it and becomes '='.
        const unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (i + 1 < bytes.size() ? unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 : 0u) |
                           (i + 2 < bytes.size() ? unsigned(static_cast<unsigned char>(bytes[i + 2])) : 0u);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

}  // namespace cloudstandin
