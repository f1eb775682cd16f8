// Frames built and reports parsed per second, each against a baseline of the same run: a
// plain copy and byte sum of the same number of bytes, the least any encoder or parser does.
#include "AttributeCodes.h"
#include "ProtocolTypes.h"
#include "ReportParser.h"
#include "SerialFrames.h"
#include "util/Log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kWindow{700};
volatile unsigned g_sink = 0;  // keeps the measured work from being optimised away

// Steps run in batches of 1000 between clock reads, so the cost of reading the clock is spread
// thin. At least one batch runs even if it outlasts the window, and the loop may overshoot by up
// to one batch.
double perSecond(const std::function<void()>& step)
{
    long runs = 0;
    const auto start = Clock::now();
    auto elapsed = Clock::duration::zero();
    do {
        for (int i = 0; i < 1000; ++i)
            step();
        runs += 1000;
        elapsed = Clock::now() - start;
    } while (elapsed < kWindow);
    // Divides by the time really spent, not by kWindow, so the overshoot does not distort the
    // rate: 1,500,000 runs in 0.75 s give 2,000,000 per second.
    return runs / std::chrono::duration<double>(elapsed).count();
}

// The size must not exceed the 256 bytes of the local copy; nothing here checks it.
double baseline(const uint8_t* bytes, size_t size)
{
    uint8_t copy[256];
    return perSecond([&] {
        std::memcpy(copy, bytes, size);
        unsigned sum = 0;
        for (size_t i = 0; i < size; ++i)
            sum += copy[i];
        // The volatile write uses the sum, which depends on every copied byte, so neither the copy
        // nor the loop can be dropped.
        g_sink = g_sink + sum;
    });
}

void report(const char* what, double rate, double base)
{
    std::printf("%-40s %12.0f per second  (%.3f x baseline of %.0f per second)\n", what, rate, rate / base, base);
}

}  // namespace

int main()
{
    Log::setLevel(Log::Level::Error);
    const uint8_t statusFrame[] = {0xFF, 0xFF, 0x22, 0, 0, 0, 0, 0, 1, 2, 0x6D, 0x01, 0x00, 0x1B, 0x01, 0x3A, 0x00,
                                   0x05, 0x00, 0x23, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x80, 0x01, 0x00,
                                   0x00, 0x37, 0x2D, 0x00, 0x0A, 0x9F};
    const char* const command = "20e001:30e002,20e002:26,20e004:30e0W3,20e007:30e0M2,20e005:30e002,20e006:30e001,"
                                "20e00a:30e001,20e00d:30e001,20e00c:30e001,20e00b:30e001,20e00o:30e002,"
                                "20e00q:30e001,20e00e:30e001,END";

    uint8_t frame[unitproto::kFrameBufferSize];
    int length = 0;
    // Built once untimed, because the baseline needs a finished frame and its length.
    get_ac_exeoper_buf("20e001", "30e002", frame, &length, "1,END");
    const double singleBase = baseline(frame, size_t(length));
    const double single = perSecond([&] {
        get_ac_exeoper_buf("20e002", "26", frame, &length, "1,END");
        g_sink = g_sink + frame[length - 1];
    });
    report("single-attribute frames built", single, singleBase);

    // The parser gets a bare pointer without a size, so the array is allocated at full capacity
    // beforehand.
    std::vector<_attr_st> entries(unitproto::kOperListCapacity);
    int count = 0;
    parse_oper_list(command, entries.data(), &count);
    set_ac_group_cmd(entries.data(), count, frame, &length, "1,END");
    const double allBase = baseline(frame, size_t(length));
    const double all = perSecond([&] {
        int n = 0;
        // Parsing the text is timed together with building the frame, while the baseline handles
        // only the finished frame's bytes.
        parse_oper_list(command, entries.data(), &n);
        set_ac_group_cmd(entries.data(), n, frame, &length, "1,END");
        g_sink = g_sink + frame[length - 1];
    });
    report("all-settings frames built (from text)", all, allBase);

    auto dev = std::make_unique<_dev_st>();
    const double reportBase = baseline(statusFrame, sizeof statusFrame);
    _report_st rep{};
    const double parsed = perSecond([&] {
        // Refilled in every run, so each parse starts from the same 37 bytes; this copy counts in
        // the measured rate.
        rep.body.assign(std::begin(statusFrame), std::end(statusFrame));
        rep.len = int32_t(sizeof statusFrame);
        parse_report_dev(dev.get(), &rep);
        g_sink = g_sink + static_cast<unsigned char>(dev->attrs[0].value[5]);
    });
    report("status reports parsed", parsed, reportBase);
    return 0;
}
