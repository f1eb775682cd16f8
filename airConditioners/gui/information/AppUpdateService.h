#pragma once

#include <functional>
#include <optional>
#include <string>

// The newest version of the application as the cloud service offers it ("AppUpdateService/
// getApp/"): its number, where it is downloaded and the release text shown to the user.
class AppUpdateService {
public:
    static constexpr const char* kPath = "AppUpdateService/getApp/";
    static constexpr const char* kRequestElement = "get_app";
    static constexpr const char* kAppId = "IOS";
    // The two characters the service writes for a line break in the release text.
    static constexpr const char* kEscapedLineBreak = "\\n";

    // Runs on the main thread, only when the service answered "ERROR_OK" with a version.
    using CompletionHandler = std::function<void(const AppUpdateService& newest)>;

    // Asks the service on a worker of the global queue. Nothing is sent without a logged-in
    // user with a session; every failure ends silently, without a call of the handler. The
    // running version is not sent: the service's answer goes to the handler whatever it is.
    static void checkUpdateVersion(const std::string& version, CompletionHandler completionHandler);
    // The version a reply offers; nothing unless the root has "error" ERROR_OK and an "app_info".
    static std::optional<AppUpdateService> fromReply(const std::optional<std::string>& reply);

    // The release text split at every separator and joined again with line breaks.
    std::string lineBreakCommentByString(const std::string& separator) const;

    // Fields of the reply's first "app_info", each set when it held one.
    std::optional<std::string> appVersion;
    std::optional<std::string> appUrl;
    std::optional<std::string> comment;
};
