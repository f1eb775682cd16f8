/*
 * Asks the cloud service for the newest application version and hands it to a callback.
 * checkUpdateVersion packs the request on the calling thread, sends it from the global queue, lets
 * fromReply read the answer there and returns to the main queue for the handler.
 * lineBreakCommentByString is a separate step for whoever shows the release text.
 */
#include "AppUpdateService.h"

#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/User.h"
#include "network/WebServiceReply.h"
#include "network/XmlDocument.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <memory>

std::optional<AppUpdateService> AppUpdateService::fromReply(const std::optional<std::string>& reply)
{
    if (!reply || reply->empty())
        return std::nullopt;
    const auto document = XmlDocument::fromReply(reply);
    const auto root = document.rootElement();
    if (!root)
        return std::nullopt;
    const auto codes = root->elementsForName("error");
    // The code is checked before "app_info" is looked for, so a refused reply yields nothing even
    // if it carries version data.
    if (codes.empty() || codes.front().stringValue() != WebServiceReply::kCodeOk)
        return std::nullopt;
    const auto infos = root->elementsForName("app_info");
    if (infos.empty()) {
        Log::info("%s: no newer version", __func__);
        return std::nullopt;
    }
    const auto& info = infos.front();
    // Tells a missing element, which gives nullopt, from an empty one, which gives an empty text.
    const auto first = [&info](const char* name) -> std::optional<std::string> {
        const auto children = info.elementsForName(name);
        if (children.empty())
            return std::nullopt;
        return children.front().stringValue();
    };
    AppUpdateService newest;
    newest.appVersion = first("appversion");
    newest.appUrl = first("apppath");
    newest.comment = first("comment");
    return newest;
}

void AppUpdateService::checkUpdateVersion(const std::string& version, CompletionHandler completionHandler)
{
    const auto user = User::getLoginUser();
    if (!user || user->session().empty()) {
        Log::info("%s: nobody with a session is logged in", __func__);
        return;
    }
    Log::info("%s: running version %s", __func__, version.c_str());
    FieldMap fields;
    fields.set("session", user->session());
    fields.set("appid", std::string(kAppId));
    const std::string address = operationAddress(kPath);
    std::string body = PacketBuilder::getSOAPRequestPack(kRequestElement, fields, address);
    // The worker gets its own address, body and handler, so it reads neither the user nor the
    // caller's arguments after this method has returned.
    GlobalQueue::async([address, body = std::move(body), handler = std::move(completionHandler)] {
        auto newest = fromReply(HttpClass::RequestWithAddrAndGetResponse(address, body));
        if (!newest || !handler)
            return;
        // The result is shared, so the queued call keeps it alive until the handler has run.
        auto answer = std::make_shared<const AppUpdateService>(std::move(*newest));
        MainQueue::async([handler, answer] { handler(*answer); });
    });
}

std::string AppUpdateService::lineBreakCommentByString(const std::string& separator) const
{
    std::string text = comment.value_or(std::string());
    // An empty separator would be found at the same position again and again, and the loop below
    // would never end.
    if (separator.empty())
        return text;
    std::string joined;
    std::size_t from = 0;
    // With ";" the text "a;b;;c" becomes a, b, an empty line and c: adjacent separators each give
    // a line break.
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        joined.append(text, from, at - from);
        joined += '\n';
        from = at + separator.size();
    }
    // Adds what follows the last separator, or the whole text when there was none.
    joined.append(text, from, std::string::npos);
    return joined;
}
