#pragma once

#include <memory>
#include <string>

class AirPurifierStatus;
class Status;
struct _attr_st;

// Reads a unit's attribute list (as its reports give it) into the status objects the screens
// show, and names attribute codes for the log. Class operations only.
class AttributeStatusReader {
public:
    AttributeStatusReader() = delete;

    // A unit's attribute list as a status object; nothing for no entries or a count below 1.
    static std::unique_ptr<Status> getStatusInfoFromData(const _attr_st* entries, int count);
    static std::unique_ptr<AirPurifierStatus> purifierStatusFromAttrList(const _attr_st* entries, int count);
    // The readable label of an air-conditioner attribute code, else the code itself.
    static std::string AttributeConvert(const std::string& code);
};
