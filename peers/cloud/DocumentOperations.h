#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace cloudstandin {

class CloudStandin;

// "newest/getDoc/" of the stand-in: the newest help document per language code ("zhcn",
// "enus", "italy", "RU", "SP", "FR"). The answer names the document and says "isUpdate" "true"
// when the id asked about is older than it ("0" is older than every document); a language
// without a document is refused with "ERROR_DOC_NULL".
class DocumentOperations {
public:
    struct Document {
        std::string docId;  // a decimal number
        std::string url;    // answered as it stands
    };

    static constexpr const char* kPath = "newest/getDoc/";
    static constexpr const char* kNoDocumentCode = "ERROR_DOC_NULL";

    explicit DocumentOperations(CloudStandin& standin);
    ~DocumentOperations();
    DocumentOperations(const DocumentOperations&) = delete;
    DocumentOperations& operator=(const DocumentOperations&) = delete;

    void setNewest(const std::string& languageCode, Document document);
    void removeNewest(const std::string& languageCode);
    std::optional<Document> newest(const std::string& languageCode) const;

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;
};

}  // namespace cloudstandin
