// air-speech-standin: the assistant's voice-semantics and speech services on loopback, until
// SIGINT or SIGTERM.
#include "SpeechStandin.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The one thing the handler touches: a volatile sig_atomic_t may be written from a signal handler,
// while locks, printing or stopping the servers there could not be relied on.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) { g_stop = 1; }

void usage()
{
    std::fprintf(stderr, "usage: air-speech-standin [--host 127.0.0.1] [--semantics-port N] [--speech-port N]\n"
                         "  [--developer-id ID] [--password-file FILE] [--appid ID] [--speech-file MP3]\n"
                         "  [--answer TEXT]   (what every recording is heard as)\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string host = "127.0.0.1";
    int semanticsPort = 6082;
    int speechPort = 1028;
    std::string developerId, passwordFile, appId, speechFile, answer;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Options come in pairs, so a last argument without a value ends with the usage text and
        // status 2, even when its name is known.
        if (!value) {
            usage();
            return 2;
        }
        if (arg == "--host") host = value;
        else if (arg == "--semantics-port") semanticsPort = std::atoi(value);
        else if (arg == "--speech-port") speechPort = std::atoi(value);
        else if (arg == "--developer-id") developerId = value;
        else if (arg == "--password-file") passwordFile = value;
        else if (arg == "--appid") appId = value;
        else if (arg == "--speech-file") speechFile = value;
        else if (arg == "--answer") answer = value;
        else {
            usage();
            return 2;
        }
        // Steps over the value just used: after "--appid X" at 1 and 2 the loop goes on at 3.
        ++i;
    }
    // The password comes from a file, so that it never shows in the process list.
    std::string password;
    if (!passwordFile.empty()) {
        if (std::FILE* in = std::fopen(passwordFile.c_str(), "r")) {
            char line[256] = {};
            // Takes the first line without its line ending, at most 255 characters. A file that
            // cannot be opened or is empty leaves the password empty and the run goes on.
            if (std::fgets(line, sizeof line, in))
                password = std::string(line, std::strcspn(line, "\r\n"));
            std::fclose(in);
        }
    }
    speechstandin::SpeechStandin standin;
    // The settings are made before start(), so that the first request already meets them.
    standin.setCredentials(developerId, password);
    standin.setAppId(appId);
    standin.setSpeechFile(speechFile);
    standin.setScriptedAnswer(answer);
    standin.addDefaultKeywords();
    if (!standin.start(host, static_cast<std::uint16_t>(semanticsPort), static_cast<std::uint16_t>(speechPort))) {
        std::fprintf(stderr, "air-speech-standin: cannot listen on %s\n", host.c_str());
        return 1;
    }
    std::printf("semantics %s:%u speech %s:%u\n", host.c_str(), standin.semanticsPort(), host.c_str(),
                standin.speechPort());
    // Into a pipe stdout is buffered in blocks, so without the flush a waiting script would not
    // see the ports.
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop)
        pause();
    return 0;
}
