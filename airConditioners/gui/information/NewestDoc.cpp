/*
 * Asks the service for the newest document of the interface language. fetchNewestDoc builds the
 * request on the caller's thread, a worker posts it and parses the reply with fromReply, and the
 * handler is then queued to the main thread. Calls share no state here, since each carries its own
 * address, body and handler.
 */
#include "NewestDoc.h"

#include "network/FieldMap.h"
#include "network/HttpClass.h"
#include "network/LanguageHeader.h"
#include "network/OperationAddress.h"
#include "network/PacketBuilder.h"
#include "network/WebServiceReply.h"
#include "network/XmlDocument.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <memory>

std::string NewestDoc::languageCode()
{
    return languageHeaderValue();
}

std::optional<NewestDoc> NewestDoc::fromReply(const std::optional<std::string>& reply)
{
    if (!reply || reply->empty())
        return std::nullopt;
    const auto document = XmlDocument::fromReply(reply);
    const auto root = document.rootElement();
    if (!root)
        return std::nullopt;
    const auto codes = root->elementsForName("error");
    // A reply without an "error" element is treated like one with another code.
    if (codes.empty() || codes.front().stringValue() != WebServiceReply::kCodeOk) {
        Log::info("%s: the service names no newer document", __func__);
        return std::nullopt;
    }
    NewestDoc answer;
    // Takes the first child of the name; an absent one leaves its field unset without failing the
    // reply.
    const auto first = [&root](const char* name) -> std::optional<std::string> {
        const auto children = root->elementsForName(name);
        if (children.empty())
            return std::nullopt;
        return children.front().stringValue();
    };
    answer.isUpdate = first("isUpdate");
    answer.url = first("url");
    answer.language = first("language");
    answer.docId = first("docId");
    return answer;
}

void NewestDoc::fetchNewestDoc(const std::optional<std::string>& docId, Handler handler)
{
    FieldMap fields;
    fields.set("docId", docId && !docId->empty() ? *docId : std::string(kNoDocument));
    fields.set("language", languageCode());
    fields.set("phoneType", std::string(kPhoneType));
    const std::string address = operationAddress(kPath);
    // The body is finished before the work is queued, so a later change of language does not alter
    // this request.
    std::string body = PacketBuilder::getSOAPRequestPack(kRequestElement, fields, address);
    GlobalQueue::async([address, body = std::move(body), handler = std::move(handler)] {
        const auto reply = HttpClass::RequestWithAddrAndGetResponse(address, body);
        // Checked only after the post, so the request goes out even when nobody waits for the
        // answer.
        if (!handler)
            return;
        // Parsing stays on the worker. The shared pointer keeps the answer alive until the main
        // queue runs and lets the closure be copied without copying the answer.
        auto answer = std::make_shared<const std::optional<NewestDoc>>(fromReply(reply));
        MainQueue::async([handler, answer] { handler(*answer); });
    });
}
