#pragma once

#include <QString>

#include <string>

// Qt's own texts (the file dialog's buttons and labels) in the interface language: the
// translation of Qt's base module for that language, installed in place of the one before.
// The interface language is the app's, not the machine's, so it is followed here.
class QtTranslations {
public:
    QtTranslations() = delete;

    // Main thread. Loads the translation when the interface language changed since the last
    // call; English, or a language without an installed translation, shows Qt's own texts.
    static void followInterfaceLanguage();
    // The translation's file name for an interface language ("zh-Hans" → "qtbase_zh_CN");
    // empty for English and unknown languages.
    static QString baseFileFor(const std::string& language);
};
