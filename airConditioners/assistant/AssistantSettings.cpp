/*
 * Each getter reads the shared settings anew on every call and keeps no copy here. Hosts,
 * addresses and the port pass a default along; the developer id, the password and the app id pass
 * none.
 */
#include "AssistantSettings.h"

#include "util/Log.h"
#include "util/Settings.h"

std::string AssistantSettings::semanticsHost()
{
    return Settings::shared().text("semantics", "host", "semantics.norvo-air.example");
}

int AssistantSettings::semanticsPort() { return Settings::shared().integer("semantics", "port", 6082); }

std::string AssistantSettings::developerId() { return Settings::shared().text("semantics", "developer_id"); }

std::string AssistantSettings::communicationPassword()
{
    std::string password = Settings::shared().text("semantics", "communication_password");
    // Registered before it is returned, so the log knows the secret before any caller can write it
    // out.
    Log::addSecret(password);
    return password;
}

std::string AssistantSettings::speechServiceUrl()
{
    return Settings::shared().text("speech", "service_url", "http://speech.norvo-air.example:1028/index.htm");
}

std::string AssistantSettings::speechAppId() { return Settings::shared().text("speech", "appid"); }

std::string AssistantSettings::recognitionBaseAddress()
{
    return Settings::shared().text("speech", "recognition_base", "http://recognition.norvo-air.example");
}

std::string AssistantSettings::ttsBaseAddress()
{
    return Settings::shared().text("speech", "tts_base", "http://tts.norvo-air.example");
}
