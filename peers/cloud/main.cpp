// air-cloud-standin: runs the cloud web-service stand-in until SIGINT or SIGTERM.
#include "AccountOperations.h"
#include "CloudStandin.h"
#include "MessageOperations.h"
#include "ProfileOperations.h"
#include "WeatherOperation.h"
#include "SleepLineOperations.h"
#include "WeekTimingOperations.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr, "usage: air-cloud-standin [--host 127.0.0.1] [--port N]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    long port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if ((option == "--host" || option == "--port") && i + 1 < argc) {
            const char* value = argv[++i];
            if (option == "--host") {
                host = value;
            } else {
                char* end = nullptr;
                port = std::strtol(value, &end, 10);
                if (*end != '\0' || port < 0 || port > 65535) {
                    usage();
                    return 2;
                }
            }
        } else {
            usage();
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread inherits the block; main waits below
    std::signal(SIGPIPE, SIG_IGN);

    cloudstandin::CloudStandin standin;
    cloudstandin::AccountOperations accounts(standin);
    cloudstandin::ProfileOperations profiles(standin, accounts);
    cloudstandin::WeatherOperation weather(standin, accounts);
    cloudstandin::MessageOperations messages(standin, accounts);
    cloudstandin::SleepLineOperations sleepLines(standin, accounts);
    cloudstandin::WeekTimingOperations weekTimings(standin, accounts);
    if (!standin.start(host, static_cast<std::uint16_t>(port))) {
        std::fprintf(stderr, "air-cloud-standin: cannot listen on %s:%ld: %s\n", host.c_str(), port, std::strerror(errno));
        return 1;
    }
    std::printf("%u\n", standin.port());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    standin.stop();
    return 0;
}
