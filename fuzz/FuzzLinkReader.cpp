// Messages read from a unit link or the relay link, one after another until the stream ends.
#include "FuzzSupport.h"
#include "ProtocolTypes.h"
#include "ReportParser.h"
#include "UnitLink.h"

#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::FedStream stream(data, size);
    if (stream.fd() < 0)
        return 0;
    auto dev = std::make_unique<_dev_st>();
    _report_st report{};
    report.fd = stream.fd();
    for (int i = 0; i < 64; ++i) {
        const int kind = get_report_dev(&report);
        if (kind == unitproto::result::readError)
            break;
        if (kind == unitproto::message_kind::unitReport)
            parse_report_dev(dev.get(), &report);
    }
    return 0;
}
