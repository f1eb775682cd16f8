// The relay link's reader over a stream that mixes urgent (out-of-band) bytes with its
// messages: each wake's steps taken as the reader takes them, the urgent bytes dropped, the
// messages read and the unit reports parsed, until the stream ends. The input is a list of
// chunks, each a flag byte (bit 0: sent urgent, the socket then marks its last byte
// out-of-band), a length byte and that many bytes.
#include "FuzzSupport.h"
#include "ProtocolTypes.h"
#include "RelayWake.h"
#include "ReportParser.h"
#include "UnitLink.h"

#include <cstdlib>
#include <memory>
#include <poll.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::setUp(fuzzsupport::Files::Untouched);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::FedStream stream(data, size, fuzzsupport::FedStream::Form::UrgentChunks);
    if (stream.fd() < 0)
        return 0;
    auto dev = std::make_unique<_dev_st>();
    _report_st report{};
    report.fd = stream.fd();
    bool urgentDropped = false;
    for (int pass = 0; pass < 256; ++pass) {
        pollfd watch{stream.fd(), RelayWake::eventsFor(urgentDropped), 0};
        if (::poll(&watch, 1, 0) <= 0)
            break;
        const RelayWake::Steps steps = RelayWake::stepsFor(watch.revents);
        if (steps.dropUrgent) {
            if (RelayWake::dropUrgentBytes(stream.fd()) > long(RelayWake::kMaxUrgentBytes))
                std::abort();
            urgentDropped = true;
        }
        if (steps.readMessage) {
            const int kind = get_report_dev(&report, 50);
            if (kind == unitproto::result::readError)
                break;
            if (kind == unitproto::message_kind::unitReport)
                parse_report_dev(dev.get(), &report);
            urgentDropped = false;
        } else if (!steps.dropUrgent) {
            break;
        }
    }
    return 0;
}
