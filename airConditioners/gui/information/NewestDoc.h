#pragma once

#include <functional>
#include <optional>
#include <string>

// The newest help document of one interface language, as the cloud service names it
// ("newest/getDoc/"). The help page remembers the document's id and address per language in
// the user defaults and switches documents only when the service says there is a newer one.
class NewestDoc {
public:
    static constexpr const char* kPath = "newest/getDoc/";
    static constexpr const char* kRequestElement = "getNewestDocInfo";
    static constexpr const char* kPhoneType = "ios";
    // The id sent when none is stored.
    static constexpr const char* kNoDocument = "0";
    static constexpr const char* kDocIdKeyPrefix = "HelpDocId";
    static constexpr const char* kDocUrlKeyPrefix = "HelpDocUrl";

    // The answer of the service; the handler runs on the main thread, with nothing when the
    // service could not be asked, did not answer or did not answer "ERROR_OK".
    using Handler = std::function<void(const std::optional<NewestDoc>& answer)>;

    // Builds the request here, posts it on a worker and answers on the main queue. An empty
    // or absent id is sent as "0". Without a handler nothing is delivered.
    static void fetchNewestDoc(const std::optional<std::string>& docId, Handler handler);
    // The document a reply names; nothing unless the root has "error" ERROR_OK.
    static std::optional<NewestDoc> fromReply(const std::optional<std::string>& reply);

    // The interface language as the service codes it ("zhcn", "enus", "italy", "RU", "SP", "FR").
    static std::string languageCode();
    // The user-defaults keys of the interface language's stored id and address.
    static std::string docIdKey() { return kDocIdKeyPrefix + languageCode(); }
    static std::string docUrlKey() { return kDocUrlKeyPrefix + languageCode(); }

    // Fields of the reply, each set when the reply held it.
    std::optional<std::string> isUpdate;
    std::optional<std::string> url;
    std::optional<std::string> language;
    std::optional<std::string> docId;

    // Whether the service has a document newer than the one asked about.
    bool hasNewerDocument() const { return isUpdate == "true"; }
};
