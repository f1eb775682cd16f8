#pragma once

#include <string>

// The app's string tables, one folder per interface language: resources/strings/<table>/*.json,
// one file per feature so that features add keys without sharing a file ("es-MX" reads "es").
// A key missing from the current language falls back to English, then to the key itself.
class LocalizedStrings {
public:
    // Text of a key in the current interface language (NSLocalizedString).
    static std::string text(const std::string& key);
    // Text of a key in the given interface language code ("zh-Hans", "en", "es-MX", ...).
    static std::string textForLanguage(const std::string& key, const std::string& language);
    // Whether the table of the current language (or English) holds the key.
    static bool has(const std::string& key);
    // Drops cached tables (after the language or the resource folder changed).
    static void reload();
};
