#pragma once

#include <string>

// The assistant's settings. Hosts default to the services' names; the credentials have no
// built-in value (the run command writes its stand-ins' values into an owner-only file).
class AssistantSettings {
public:
    AssistantSettings() = delete;

    static std::string semanticsHost();          // [semantics] host = semantics.norvo-air.example
    static int semanticsPort();                  // [semantics] port = 6082
    static std::string developerId();            // [semantics] developer_id
    static std::string communicationPassword();  // [semantics] communication_password (registered as a log secret)
    static std::string speechServiceUrl();       // [speech] service_url = http://speech.norvo-air.example:1028/index.htm
    static std::string speechAppId();            // [speech] appid
    static std::string recognitionBaseAddress(); // [speech] recognition_base = http://recognition.norvo-air.example
    static std::string ttsBaseAddress();         // [speech] tts_base = http://tts.norvo-air.example
};
