#pragma once

#include <functional>
#include <optional>
#include <string>

// The outdoor temperature that the cloud service reports for a unit's neighbourhood
// ("around/around_temp/"). The request runs on the global queue with the blocking client; the
// handler always runs on the main queue.
class CommunityTemperature {
public:
    static constexpr const char* kOperationPath = "around/around_temp/";
    static constexpr const char* kRequestElement = "aroundTempInfo";
    // Values below this stand for "no temperature" and hide the community box.
    static constexpr int kLowestShown = -99;

    using CompletionHandler = std::function<void(bool success, int temperature)>;

    CommunityTemperature() = delete;

    // Without a MAC, a logged-in user or a session nothing is sent and the handler gets NO, 0.
    static void fetchCommunityTemperatureWithMac(const std::string& mac, CompletionHandler handler);
    // The temperature of a reply: the root's first "error" reads "ERROR_OK" and the root holds a
    // "temp"; nothing for every other reply.
    static std::optional<int> parseReply(const std::optional<std::string>& reply);
};
