#include "Fonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

#include <fontconfig/fontconfig.h>

namespace {
const QStringList& families()
{
    static const QStringList list = {"Noto Sans", "DejaVu Sans", "Noto Sans CJK SC"};
    return list;
}
}

QFont Fonts::systemFont(double pointSize)
{
    QFont font;
    font.setFamilies(families());
    // Sizes are in points: one point is one pixel on this screen.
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
    QApplication::setFont(systemFont(14));
}

std::jthread Fonts::loadConfigurationInBackground()
{
    // Qt asks fontconfig for the same configuration when it first needs a font; fontconfig
    // loads it once per process, so Qt then takes what this thread loaded.
    return std::jthread([] { FcInit(); });
}
