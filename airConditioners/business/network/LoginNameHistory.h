#pragma once

#include <string>

// Records an account name in the login-name history "UserNameData.txt" (Documents) after a
// successful login or registration: each name once whatever its letter case, newest last,
// every name followed by ",". Also empties the unit manager, in demo mode too.
void saveLoginNameToHistory(const std::string& name);
