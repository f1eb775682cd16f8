// air-unit-standin: runs simulated units (and optionally a module in access-point mode) on
// loopback addresses until interrupted.
#include "ModuleStandIn.h"
#include "UnitStandIn.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: air-unit-standin [--units N] [--base-address 127.0.0.2] [--unit-port 56800]\n"
                 "                        [--discovery-port 7083] [--broadcast-address 127.255.255.255]\n"
                 "                        [--purifiers N] [--module-address A --module-port P]\n"
                 "                        [--module-unit-address A]\n");
}

// The address n steps after base, or empty when base is not a dotted IPv4 address.
std::string addressAfter(const std::string& base, int n)
{
    in_addr a{};
    // inet_pton returns 1 only for a well-formed dotted address, so the empty string doubles as
    // the validity answer that main asks for with n = 0.
    if (::inet_pton(AF_INET, base.c_str(), &a) != 1)
        return {};
    a.s_addr = htonl(ntohl(a.s_addr) + uint32_t(n));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

// Returns 2 for a bad command line, 1 when a unit or the module cannot start, and 0 once a signal
// has ended the wait.
int main(int argc, char** argv)
{
    int units = 3;
    int purifiers = 0;
    std::string base = "127.0.0.2";
    int unitPort = 56800;
    int discoveryPort = 7083;
    std::string broadcast = "127.255.255.255";
    std::string moduleAddress;
    int modulePort = 56797;
    std::string moduleUnitAddress;  // where the provisioned unit answers afterwards
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so a last word with nothing after it is rejected before its
        // name is even looked at.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            usage();
            return 2;
        }
        if (arg == "--units") units = std::atoi(value);
        else if (arg == "--purifiers") purifiers = std::atoi(value);
        else if (arg == "--base-address") base = value;
        else if (arg == "--unit-port") unitPort = std::atoi(value);
        else if (arg == "--discovery-port") discoveryPort = std::atoi(value);
        else if (arg == "--broadcast-address") broadcast = value;
        else if (arg == "--module-address") moduleAddress = value;
        else if (arg == "--module-port") modulePort = std::atoi(value);
        else if (arg == "--module-unit-address") moduleUnitAddress = value;
        else {
            usage();
            return 2;
        }
        // Steps over the value just used; the loop's own increment then moves to the next option.
        ++i;
    }
    // The upper bound also keeps each unit's number within the two hex digits that tell the MACs
    // apart below.
    if (units < 0 || units > 200 || addressAfter(base, 0).empty()) {
        usage();
        return 2;
    }

    // Threads inherit the signal mask of the thread that creates them. Blocking both signals here
    // leaves them pending for sigwait, where otherwise one could end the process by its default
    // action.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread starts

    std::vector<std::unique_ptr<UnitStandIn>> running;
    for (int n = 0; n < units; ++n) {
        UnitStandIn::Config config;
        config.address = addressAfter(base, n);
        config.unitPort = unitPort;
        config.discoveryPort = discoveryPort;
        config.broadcastAddress = broadcast;
        // Ten fixed characters, two hex digits and the terminator: unit 10 gets a0b1c2d3e40a.
        char mac[13];
        std::snprintf(mac, sizeof mac, "a0b1c2d3e4%02x", n & 0xff);
        config.mac = mac;
        config.nickname = "Unit " + std::to_string(n + 1);
        if (n < purifiers)
            config.typeId = UnitStandIn::kPurifierTypeId;
        auto unit = std::make_unique<UnitStandIn>(config);
        if (!unit->start()) {
            std::fprintf(stderr, "cannot serve a unit on %s:%d\n", config.address.c_str(), unitPort);
            return 1;
        }
        std::printf("unit %s on %s:%d (%s)\n", mac, config.address.c_str(), unitPort,
                    n < purifiers ? "purifier" : "air conditioner");
        // The vector owns the unit until main returns, which keeps it alive during the wait.
        running.push_back(std::move(unit));
    }
    std::unique_ptr<ModuleStandIn> module;
    if (!moduleAddress.empty()) {
        ModuleStandIn::Config config;
        config.address = moduleAddress;
        config.port = modulePort;
        config.unitAddress = moduleUnitAddress;
        config.unitPort = unitPort;
        config.discoveryPort = discoveryPort;
        config.broadcastAddress = broadcast;
        module = std::make_unique<ModuleStandIn>(config);
        if (!module->start()) {
            std::fprintf(stderr, "cannot serve a module on %s:%d\n", moduleAddress.c_str(), modulePort);
            return 1;
        }
        std::printf("module on %s:%d\n", moduleAddress.c_str(), modulePort);
    }
    // Output to a pipe or file is held in a buffer, so without the flush a reader would not see
    // these lines while the process waits.
    std::fflush(stdout);

    int received = 0;
    // Takes the pending SIGINT or SIGTERM as a plain return value, so main ends normally and the
    // module, then the units, are destroyed.
    sigwait(&signals, &received);
    return 0;
}
