#include "GuiTestSupport.h"

#include "kit/Fonts.h"

#include <QImage>
#include <QPainter>

#include <fontconfig/fontconfig.h>

#include <fstream>
#include <set>
#include <string>

namespace {

class FontsTest : public GuiTest {};

// The files of the CJK family's faces as the system's own configuration lists them, split by
// weight: regular (and lighter) faces, and bold ones.
struct CjkFaces {
    std::set<std::string> regular;
    std::set<std::string> bold;
};

CjkFaces systemCjkFaces()
{
    CjkFaces faces;
    FcConfig* system = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Noto Sans CJK SC"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_WEIGHT, nullptr);
    FcFontSet* set = FcFontList(system, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        int weight = 0;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch
            || FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight) != FcResultMatch)
            continue;
        (weight >= FC_WEIGHT_BOLD ? faces.bold : faces.regular).insert(reinterpret_cast<const char*>(file));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(system);
    return faces;
}

// Whether the process has any of the files mapped.
bool anyMapped(const std::set<std::string>& files)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto path = line.find('/');
        if (path != std::string::npos && files.count(line.substr(path)))
            return true;
    }
    return false;
}

// Chinese text in the app's bold and regular fonts is drawn from the CJK family's regular face
// alone: the bold face, a second large collection file, is never mapped into the process.
TEST_F(FontsTest, BoldChineseTextIsDrawnFromTheRegularCjkFace)
{
    const CjkFaces faces = systemCjkFaces();
    if (faces.regular.empty() || faces.bold.empty())
        GTEST_SKIP() << "the system lacks the CJK family's regular or bold face";

    QImage image(QSize(320, 120), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setPen(Qt::black);
        painter.setFont(Fonts::boldSystemFont(20));
        painter.drawText(QPointF(10, 40), QString::fromUtf8("空调已开启，制冷模式"));
        painter.setFont(Fonts::systemFont(20));
        painter.drawText(QPointF(10, 90), QString::fromUtf8("室内温度二十六度"));
    }
    EXPECT_TRUE(anyMapped(faces.regular)) << "the Chinese text was not drawn from the CJK family";
    EXPECT_FALSE(anyMapped(faces.bold)) << "the CJK family's bold face is mapped";

    // The bold text is still drawn bold: darker than the same text in the regular weight.
    const auto inkOf = [](const QFont& font) {
        QImage text(QSize(320, 60), QImage::Format_ARGB32_Premultiplied);
        text.fill(Qt::white);
        QPainter painter(&text);
        painter.setPen(Qt::black);
        painter.setFont(font);
        painter.drawText(QPointF(10, 40), QString::fromUtf8("空调已开启"));
        painter.end();
        long long ink = 0;
        for (int y = 0; y < text.height(); ++y)
            for (int x = 0; x < text.width(); ++x)
                ink += 255 - qGray(text.pixel(x, y));
        return ink;
    };
    EXPECT_GT(inkOf(Fonts::boldSystemFont(20)), inkOf(Fonts::systemFont(20)) * 11 / 10);
}

}  // namespace
