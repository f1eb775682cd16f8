// air-relay-standin: a simulated relay server on loopback, until stdin ends or a signal.
// Commands on stdin: "push TEXT", "drop", "login immediate|never|late MS", "quit".
#include "RelayStandIn.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: air-relay-standin [--address 127.0.0.1] [--port 56801]\n"
                 "                         [--login immediate|never|late:MS] [--unit MAC=ADDRESS:PORT]...\n");
}

// Shared by the --login option and the stdin command. The number is read from index 5, so whatever
// character follows "late" is skipped: "late:250" and "late 250" both give a 250 ms delay. An
// unknown mode returns false and leaves the relay's current setting alone.
bool setLogin(RelayStandIn& relay, const std::string& mode)
{
    if (mode == "immediate")
        relay.setLoginAnswer(RelayStandIn::LoginAnswer::Immediate);
    else if (mode == "never")
        relay.setLoginAnswer(RelayStandIn::LoginAnswer::Never);
    else if (mode.rfind("late", 0) == 0 && mode.size() > 5)
        relay.setLoginAnswer(RelayStandIn::LoginAnswer::Late, std::chrono::milliseconds(std::atoi(mode.c_str() + 5)));
    else
        return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    RelayStandIn::Config config;
    config.port = 56801;
    std::string login = "immediate";
    std::vector<std::string> units;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches no branch below and ends in the usage
        // text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--address" && hasValue)
            config.address = argv[++i];
        else if (arg == "--port" && hasValue)
            config.port = std::atoi(argv[++i]);
        else if (arg == "--login" && hasValue)
            login = argv[++i];
        else if (arg == "--unit" && hasValue)
            units.push_back(argv[++i]);
        else {
            usage();
            return 2;
        }
    }
    // A write to a socket whose peer has gone then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    RelayStandIn relay(config);
    if (!setLogin(relay, login)) {
        usage();
        return 2;
    }
    for (const auto& unit : units) {
        const auto equals = unit.find('=');
        const auto colon = unit.rfind(':');
        if (equals == std::string::npos || colon == std::string::npos || colon < equals) {
            usage();
            return 2;
        }
        relay.addUnit(unit.substr(0, equals), unit.substr(equals + 1, colon - equals - 1),
                      std::atoi(unit.c_str() + colon + 1));
    }
    if (!relay.start()) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", config.address.c_str(), config.port);
        return 1;
    }
    // The port comes from the relay and not from config, because --port 0 lets it take any free
    // one.
    std::printf("relay stand-in on %s:%d\n", relay.address().c_str(), relay.port());
    // Piped output is block-buffered, so without the flush a parent process would not see this
    // line while the loop waits for input.
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("push ", 0) == 0)
            std::printf("push %s\n", relay.pushText(line.substr(5)) ? "sent" : "not sent");
        else if (line == "drop")
            relay.dropConnections();
        else if (line.rfind("login ", 0) == 0)
            std::printf("%s\n", setLogin(relay, line.substr(6)) ? "ok" : "unknown login mode");
        else if (line == "quit")
            break;
        // Printed after unknown and blank lines as well; only "quit" skips it.
        std::printf("logins %d, messages %zu, clients %d\n", relay.loginCount(), relay.received().size(),
                    relay.openClientCount());
        std::fflush(stdout);
    }
    relay.stop();
    return 0;
}
