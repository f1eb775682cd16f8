#pragma once

#include <string>

// The "language" header value of both web clients, from the interface language:
// "zhcn", "enus", "italy", "RU", "SP" or "FR"; "enus" for any other language.
std::string languageHeaderValue();

// The interface language as the service spells it in one of its fields. The spellings differ
// only for Simplified Chinese and English (given here); Italian, Russian, Spanish and French are
// "italy", "RU", "SP" and "FR" everywhere, and any other language counts as English.
std::string serviceLanguage(const char* chinese, const char* english);
