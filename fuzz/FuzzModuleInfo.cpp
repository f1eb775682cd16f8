// The information reply of a module in access-point mode: header, body and access points.
#include "FuzzSupport.h"
#include "ProtocolTypes.h"
#include "Provisioning.h"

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
    _setting_r_st info{};
    const int rc = unitproto::readModuleInfo(stream.fd(), &info);
    if (rc == 0 && (info.ap_count < 0 || size_t(info.ap_count) != info.ap_list.size()))
        __builtin_trap();
    return 0;
}
