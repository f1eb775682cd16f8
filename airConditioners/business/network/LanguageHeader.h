#pragma once

#include <string>

// The "language" header value of both web clients, from the interface language:
// "zhcn", "enus", "italy", "RU", "SP" or "FR"; "enus" for any other language.
std::string languageHeaderValue();
