#include "Fonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <string>

namespace {

constexpr const char* kCjkFamily = "Noto Sans CJK SC";

const QStringList& families()
{
    static const QStringList list = {"Noto Sans", "DejaVu Sans", kCjkFamily};
    return list;
}

// The CJK family's bold face is a second collection file as large as the regular one; bold
// Chinese text is drawn from the regular face made bold instead, so the process maps one CJK
// face, not two.
std::string oneCjkWeightRule()
{
    return std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig><selectfont><rejectfont><pattern>"
                       "<patelt name=\"family\"><string>") + kCjkFamily + "</string></patelt>"
           "<patelt name=\"weight\"><const>bold</const></patelt>"
           "</pattern></rejectfont></selectfont></fontconfig>\n";
}

// The system's configuration with the rule above, made fontconfig's current one before Qt
// asks for it; any thread, once per process.
void loadConfiguration()
{
    static std::once_flag once;
    std::call_once(once, [] {
        FcConfig* config = FcInitLoadConfig();
        if (!config) {
            FcInit();
            return;
        }
        if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(oneCjkWeightRule().c_str()),
                                            FcTrue)
            || !FcConfigBuildFonts(config) || !FcConfigSetCurrent(config)) {
            FcConfigDestroy(config);
            FcInit();
            return;
        }
        FcConfigDestroy(config);  // the current configuration holds its own reference
    });
}

}  // namespace

QFont Fonts::systemFont(double pointSize)
{
    QFont font;
    font.setFamilies(families());
    // Sizes are phone points: one point is one pixel on this screen.
    font.setPixelSize(qMax(1, qRound(pointSize)));
    return font;
}

QFont Fonts::boldSystemFont(double pointSize)
{
    QFont font = systemFont(pointSize);
    font.setBold(true);
    return font;
}

void Fonts::install()
{
    // Waits for the configuration thread when it is still loading: Qt must take that
    // configuration, not load the system's own beside it.
    loadConfiguration();
    QApplication::setFont(systemFont(14));
}

std::jthread Fonts::loadConfigurationInBackground()
{
    // Qt asks fontconfig for the same configuration when it first needs a font; fontconfig
    // loads it once per process, so Qt then takes what this thread loaded.
    return std::jthread([] { loadConfiguration(); });
}
