/*
 * Serves the newest document of a language from a map that the owner fills and the registered
 * handler reads. Construction registers the handler under kPath and destruction removes it; in
 * between, setNewest, removeNewest and newest change or read the map under the same mutex as the
 * handler. A request is answered from a copy of the map entry, and the two ids then decide the
 * update flag.
 */
#include "DocumentOperations.h"

#include "CloudStandin.h"

#include <charconv>
#include <mutex>

namespace cloudstandin {

namespace {

std::optional<long long> number(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12a" stops early and is refused, as are an empty text
    // and a value too large for long long.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Ids are numbers; an id that is none is older than every document.
bool isOlder(const std::string& asked, const std::string& newest)
{
    const auto askedNumber = number(asked);
    const auto newestNumber = number(newest);
    // Without two numbers there is no order, so only an identical id counts as current: "" against
    // "7" is older, "abc" against "abc" is not.
    if (!askedNumber || !newestNumber)
        return asked != newest;
    return *askedNumber < *newestNumber;
}

}  // namespace

struct DocumentOperations::State {
    mutable std::mutex mutex;
    std::map<std::string, Document> documents;

    StandinReply answer(const RecordedRequest& request)
    {
        const std::string language = request.field("language");
        std::optional<Document> document;
        {
            // The lock covers only the copy, so the reply is built without holding up setNewest.
            std::lock_guard lock(mutex);
            if (const auto found = documents.find(language); found != documents.end())
                document = found->second;
        }
        if (!document)
            return StandinReply::code(kNoDocumentCode, std::string("no document for this language"));
        return StandinReply::ok({
            {"isUpdate", isOlder(request.field("docId"), document->docId) ? "true" : "false"},
            {"url", document->url},
            {"language", language},
            {"docId", document->docId},
        });
    }
};

DocumentOperations::DocumentOperations(CloudStandin& standin)
    : m_standin(standin), m_state(std::make_shared<State>())
{
    // The handler captures the shared state, not this object, so a call still running after
    // destruction keeps its map and mutex alive.
    auto state = m_state;
    standin.addOperation(kPath, [state](const RecordedRequest& request) { return state->answer(request); });
}

DocumentOperations::~DocumentOperations() { m_standin.removeOperation(kPath); }

void DocumentOperations::setNewest(const std::string& languageCode, Document document)
{
    std::lock_guard lock(m_state->mutex);
    m_state->documents[languageCode] = std::move(document);
}

void DocumentOperations::removeNewest(const std::string& languageCode)
{
    std::lock_guard lock(m_state->mutex);
    m_state->documents.erase(languageCode);
}

std::optional<DocumentOperations::Document> DocumentOperations::newest(const std::string& languageCode) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->documents.find(languageCode);
    if (found == m_state->documents.end())
        return std::nullopt;
    return found->second;
}

}  // namespace cloudstandin
