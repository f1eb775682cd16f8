#pragma once

#include "StandinField.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cloudstandin {

// Everything the stand-in saw of one request, kept for tests.
struct RecordedRequest {
    std::uint64_t connection = 0;  // TCP connection serial: equal numbers mean a reused connection
    std::string method;
    std::string target;            // the full request target
    std::string operation;         // target after "/domix/webservice/", empty when outside it
    std::string rawHeader;         // header bytes exactly as received
    std::string body;              // body bytes exactly as received
    bool parsed = false;           // whether the body was an XML document
    std::string element;           // the request element's name
    std::vector<StandinField> fields;  // the request element's children, in document order
    // A request the journal runs again at a start: its password fields hold the salted
    // digests the journal kept in their place (see StandinJournal).
    bool replayed = false;

    // Text of the first field of that name, or the empty text.
    std::string field(const std::string& name) const;
    bool hasField(const std::string& name) const;
    // Value of the first header of that name (case-insensitive), parsed from rawHeader.
    std::optional<std::string> header(const std::string& name) const;
};

}  // namespace cloudstandin
