#pragma once

#include <memory>
#include <string>

class AirPurifierStatus;
class FieldMap;
class Status;
struct _attr_st;

// Writes web-service request bodies. Class operations only; the unit protocol's
// attribute-list readers are further class operations of this class.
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

    // A unit's attribute list as a status object; nothing for no entries or a count below 1.
    static std::unique_ptr<Status> getStatusInfoFromData(const _attr_st* entries, int count);
    static std::unique_ptr<AirPurifierStatus> purifierStatusFromAttrList(const _attr_st* entries, int count);
    // The readable label of an air-conditioner attribute code, else the code itself.
    static std::string AttributeConvert(const std::string& code);
};
