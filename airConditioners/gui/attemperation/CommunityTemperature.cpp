/*
 * Asks the service for the temperature that belongs to a MAC address and answers with a success
 * flag and a whole number. The request is put together on the calling thread, sent and parsed on
 * the global queue, and answered through the main queue. Missing input and failed replies end in
 * the same answer() call as a success, so a handler need only deal with one form of result.
 */
#include "CommunityTemperature.h"

#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/XmlDocument.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <charconv>

namespace {

// Queued even when the failure is known at once, so handlers run on the main queue in each case.
// An empty handler is skipped.
void answer(const CommunityTemperature::CompletionHandler& handler, bool success, int temperature)
{
    if (handler)
        MainQueue::async([handler, success, temperature] { handler(success, temperature); });
}

// A whole number as the service writes it: optional sign and digits, blanks around allowed.
std::optional<int> wholeNumber(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t\r\n");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars takes a minus sign but no plus, so the plus is stepped over here.
    if (*begin == '+')
        ++begin;
    int value = 0;
    // Reading stops at the first character that is no digit: "21.5" gives 21 and "-0.5" gives 0,
    // while "21C" is refused. A number too large for int comes back as an error.
    const auto [stop, error] = std::from_chars(begin, end, value);
    // A decimal fraction ("21.5") counts by its whole part.
    if (error != std::errc() || (stop != end && *stop != '.'))
        return std::nullopt;
    return value;
}

}  // namespace

void CommunityTemperature::fetchCommunityTemperatureWithMac(const std::string& mac, CompletionHandler handler)
{
    // The session is read here, before the work is queued, and the queued step carries finished
    // strings only.
    const auto user = User::getLoginUser();
    const std::string session = user ? user->session() : std::string();
    if (mac.empty() || session.empty()) {
        answer(handler, false, 0);
        return;
    }
    const std::string address = operationAddress(kOperationPath);
    const FieldMap fields{{"session", session}, {"mac", mac}};
    const std::string body = PacketBuilder::getSOAPRequestPack(kRequestElement, fields, address);
    GlobalQueue::async([address, body, handler = std::move(handler)] {
        const auto temperature = parseReply(HttpClass::RequestWithAddrAndGetResponse(address, body));
        if (!temperature)
            Log::info("community temperature not available");
        // A failure carries 0, which is also a real temperature, so the flag has to be read first.
        answer(handler, temperature.has_value(), temperature.value_or(0));
    });
}

std::optional<int> CommunityTemperature::parseReply(const std::optional<std::string>& reply)
{
    if (!reply || reply->empty())
        return std::nullopt;
    const XmlDocument document = XmlDocument::fromReply(reply);
    const auto root = document.rootElement();
    if (!root)
        return std::nullopt;
    const auto errors = root->elementsForName("error");
    // The first "error" element decides; a reply without one counts as failed, even if it holds a
    // temperature.
    if (errors.empty() || errors.front().stringValue() != "ERROR_OK")
        return std::nullopt;
    const auto temps = root->elementsForName("temp");
    if (temps.empty())
        return std::nullopt;
    return wholeNumber(temps.front().stringValue());
}
