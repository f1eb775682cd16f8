/*
 * Keeps at most one Qt translator installed, matching the app's interface language.
 * followInterfaceLanguage() compares that language with the one in a static slot, removes the old
 * translator, and loads the file baseFileFor() names.
 */
#include "QtTranslations.h"

#include "util/Log.h"
#include "util/StringAdditions.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace {

struct Installed {
    std::string language;
    std::unique_ptr<QTranslator> translator;
};

Installed& installed()
{
    static Installed slot;
    return slot;
}

}  // namespace

QString QtTranslations::baseFileFor(const std::string& language)
{
    const QString code = QString::fromStdString(language).toLower();
    // Every Chinese variant gets the same file, so "zh-Hant" also gives qtbase_zh_CN.
    if (code.startsWith("zh"))
        return "qtbase_zh_CN";
    // The hyphen keeps longer codes apart: "fr-CA" matches "fr", "frx" does not.
    for (const char* known : {"fr", "it", "es", "ru"})
        if (code == known || code.startsWith(QString(known) + "-"))
            return QString("qtbase_") + known;
    return {};
}

void QtTranslations::followInterfaceLanguage()
{
    const std::string language = StringAdditions::currentLanguage();
    Installed& slot = installed();
    // Without an installed translator the call goes on, so a failed load is tried again next time.
    if (slot.translator && slot.language == language)
        return;
    if (slot.translator) {
        QCoreApplication::removeTranslator(slot.translator.get());
        slot.translator.reset();
    }
    slot.language = language;
    const QString file = baseFileFor(language);
    if (file.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        Log::warn("no Qt translation %s installed; Qt's dialogs show English", file.toStdString().c_str());
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    // Qt does not take ownership; the slot must keep the translator alive while it is installed.
    slot.translator = std::move(translator);
}
