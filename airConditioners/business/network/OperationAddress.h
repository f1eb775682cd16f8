#pragma once

#include <string>

// The full address of a web-service operation: the cloud base address from the settings,
// "/domix/webservice/" and the operation's path exactly as given ("userauth/login",
// "weather/get_info/").
std::string operationAddress(const std::string& operationPath);
