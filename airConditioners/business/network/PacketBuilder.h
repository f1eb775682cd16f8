#pragma once

#include <string>

class FieldMap;

// Writes web-service request bodies. Class operations only.
class PacketBuilder {
public:
    PacketBuilder() = delete;

    // The declaration, then the request element holding one child per field, on one line.
    // The address is accepted for the callers' sake and not used.
    static std::string getSOAPRequestPack(const std::string& element, const FieldMap& fields,
                                          const std::string& address);
    // The children of one element: the fields written in map order, without an enclosing element.
    static std::string getSubTable(const FieldMap& fields);
    // Text as XML character data: &, < and > as entity references.
    static std::string escapedText(const std::string& text);
};
