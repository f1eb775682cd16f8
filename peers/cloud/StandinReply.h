#pragma once

#include "StandinField.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

// What the stand-in answers to one request: a result document in the service's convention,
// raw bytes, or a fault (dropped connection, silence), optionally after a delay.
class StandinReply {
public:
    enum class Kind { Result, Raw, Drop, Silence };

    static constexpr const char* kDefaultContentType = "text/xml; charset=utf-8";

    // "error" ERROR_OK followed by the fields, inside the result element.
    static StandinReply ok(std::vector<StandinField> fields = {});
    // Any result code, with "error_info" when given, then the fields.
    static StandinReply code(const std::string& resultCode, std::optional<std::string> errorInfo = std::nullopt,
                             std::vector<StandinField> fields = {});
    static StandinReply sessionVoid();
    static StandinReply raw(std::string body, int status = 200,
                            std::optional<std::string> contentType = std::string(kDefaultContentType));
    static StandinReply notXml();       // plain text that is no XML document
    static StandinReply emptyBody();
    static StandinReply nullText();     // the literal text "(null)"
    static StandinReply invalidUtf8();  // a result document carrying bytes that are not UTF-8
    static StandinReply drop();         // close the connection without an answer
    static StandinReply silence();      // keep the connection open and never answer

    StandinReply& withStatus(int status);
    StandinReply& withContentType(std::optional<std::string> contentType);
    StandinReply& after(std::chrono::milliseconds delay);
    // Names the result element instead of "<request element>_result".
    StandinReply& inElement(std::string resultElement);

    Kind kind() const { return m_kind; }
    // A result document with ERROR_OK: the operation was carried out.
    bool accepted() const { return m_kind == Kind::Result && m_code == "ERROR_OK"; }
    int status() const { return m_status; }
    const std::optional<std::string>& contentType() const { return m_contentType; }
    std::chrono::milliseconds delay() const { return m_delay; }
    // The body bytes; the result element defaults to the request element followed by "_result".
    std::string body(const std::string& requestElement) const;

private:
    Kind m_kind = Kind::Result;
    int m_status = 200;
    std::optional<std::string> m_contentType = std::string(kDefaultContentType);
    std::chrono::milliseconds m_delay{0};
    std::string m_resultElement;
    std::string m_code;
    std::optional<std::string> m_errorInfo;
    std::vector<StandinField> m_fields;
    std::string m_raw;
};

}  // namespace cloudstandin
