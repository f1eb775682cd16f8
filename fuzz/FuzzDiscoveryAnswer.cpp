// Discovery answer datagrams; the input is split into datagrams by two-byte length prefixes.
#include "Discovery.h"
#include "FuzzSupport.h"
#include "ProtocolTypes.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    _dev_list_st* list = nullptr;
    size_t at = 0;
    while (at + 2 <= size) {
        size_t length = (size_t(data[at]) << 8 | data[at + 1]) % (unitproto::kDiscoveryDatagramMax + 1);
        at += 2;
        if (length > size - at)
            length = size - at;
        // Copy so that reads past the datagram are caught.
        std::vector<uint8_t> datagram(data + at, data + at + length);
        unitproto::takeDiscoveryAnswer(&list, datagram.data(), datagram.size(), (at & 1) ? "127.0.0.2" : "127.0.0.3");
        at += length;
    }
    unitproto::finishDiscoveryList(list);
    if (list)
        free_dev_list(list);
    return 0;
}
