#include "GuiTestSupport.h"

#include "kit/Fonts.h"
#include "kit/LaidOutText.h"

#include <QImage>
#include <QPainter>

namespace {

class LaidOutTextTest : public GuiTest {};

struct Case {
    const char* name;
    QString text;
    int flags;
    QRectF rect;
    double fontSize = 17;
};

// The picture of the text drawn by `drawText(painter)` on an opaque ground.
template <class Draw>
QImage pictureOf(const QFont& font, Draw drawText)
{
    QImage image(QSize(240, 140), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 90, 160));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::white);
    drawText(painter);
    return image;
}

// The kept layout draws every text exactly as drawText does: the same pixels for each way of
// placing it, wrapping it, or cutting it off.
TEST_F(LaidOutTextTest, DrawsTheSamePixelsAsDrawTextAndKeepsItsLayout)
{
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    const int wrapped = Qt::TextWordWrap;
    const QString longText = "The unit in the living room keeps 26 degrees until the timer ends at night";
    const Case cases[] = {
        {"left", "Cooling 26℃", left, QRectF(0, 0, 200, 40)},
        {"centred", "Cooling 26℃", centred, QRectF(0, 0, 200, 40)},
        {"right", "Cooling 26℃", right, QRectF(0, 0, 200, 40)},
        {"top and bottom", "Top", Qt::AlignLeft | Qt::AlignTop, QRectF(0, 0, 200, 60)},
        {"bottom", "Bottom", Qt::AlignRight | Qt::AlignBottom, QRectF(0, 0, 200, 60)},
        {"off the origin", "制冷模式 温度 26℃", centred, QRectF(3.5, 2.25, 180, 37)},
        {"wider than the rectangle", longText, centred, QRectF(10, 10, 90, 30)},
        {"wrapped", longText, wrapped | left, QRectF(0, 0, 150, 130)},
        {"wrapped and centred", longText, wrapped | centred, QRectF(0, 0, 150, 130)},
        {"wrapped and cut", longText, wrapped | centred, QRectF(0, 0, 150, 45)},
        {"justified", longText, wrapped | Qt::AlignJustify | Qt::AlignVCenter, QRectF(0, 0, 150, 130)},
        {"line feeds", "第一行\n第二行\r末行", wrapped | left, QRectF(0, 0, 200, 120)},
        {"line feeds unwrapped", "Один\nДва\tТри", left, QRectF(0, 0, 200, 120)},
        {"accents, small", "Température réglée à 26 °C, vitesse élevée", wrapped | right, QRectF(0, 0, 160, 100), 11},
        {"Spanish, large", "Modo automático", centred, QRectF(0, 0, 230, 50), 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = Fonts::systemFont(c.fontSize);
        const QImage expected = pictureOf(font, [&](QPainter& p) { p.drawText(c.rect, c.flags, c.text); });
        LaidOutText text;
        const QImage first = pictureOf(font, [&](QPainter& p) { text.draw(p, c.rect, c.flags, c.text); });
        EXPECT_TRUE(text.holdsLayout());
        // Drawn again from the kept layout, and moved (a shadow's rectangle).
        const QImage again = pictureOf(font, [&](QPainter& p) { text.draw(p, c.rect, c.flags, c.text); });
        EXPECT_TRUE(first == expected);
        EXPECT_TRUE(again == expected);
        const QRectF moved = c.rect.translated(1, 1);
        const QImage expectedMoved = pictureOf(font, [&](QPainter& p) { p.drawText(moved, c.flags, c.text); });
        EXPECT_TRUE(pictureOf(font, [&](QPainter& p) { text.draw(p, moved, c.flags, c.text); }) == expectedMoved);
    }
}

TEST_F(LaidOutTextTest, ANewTextSizeOrFontIsLaidOutAgainAndFlagsItDoesNotFollowGoToDrawText)
{
    LaidOutText text;
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter;
    const QFont font = Fonts::systemFont(17);
    const auto drawnAs = [&](const QFont& f, const QRectF& rect, int how, const QString& s) {
        const QImage expected = pictureOf(f, [&](QPainter& p) { p.drawText(rect, how, s); });
        return pictureOf(f, [&](QPainter& p) { text.draw(p, rect, how, s); }) == expected;
    };
    EXPECT_TRUE(drawnAs(font, QRectF(0, 0, 200, 40), flags, "26℃"));
    EXPECT_TRUE(drawnAs(font, QRectF(0, 0, 200, 40), flags, "27℃"));
    EXPECT_TRUE(drawnAs(font, QRectF(0, 0, 120, 60), flags, "27℃"));
    EXPECT_TRUE(drawnAs(Fonts::systemFont(24), QRectF(0, 0, 120, 60), flags, "27℃"));
    EXPECT_TRUE(text.holdsLayout());
    // Mnemonics are drawText's own: it draws the text, and no layout is kept.
    EXPECT_TRUE(drawnAs(font, QRectF(0, 0, 200, 40), flags | Qt::TextShowMnemonic, "&Save"));
    EXPECT_FALSE(text.holdsLayout());
    QFont underlined = font;
    underlined.setUnderline(true);
    EXPECT_TRUE(drawnAs(underlined, QRectF(0, 0, 200, 40), flags, "Link"));
    EXPECT_FALSE(text.holdsLayout());
    // Nothing to draw draws nothing.
    EXPECT_TRUE(drawnAs(font, QRectF(0, 0, 200, 40), flags, ""));
}

// Wrapping at words with Qt::TextWrapAnywhere as well breaks a word only when it is longer
// than the line: every line then fits the width, and the text reads on in order.
TEST_F(LaidOutTextTest, AWordLongerThanTheLineIsBrokenWhereTheLineEnds)
{
    const QFont font = Fonts::systemFont(14);
    const QString word(80, QChar('W'));
    const QString text = "Read " + word + " and the rest of it";
    const QSizeF area(238, 1000);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;
    LaidOutText atWords;
    atWords.prepare(font, area, flags, text);
    ASSERT_GT(atWords.extent().width(), area.width()) << "the fixture's word is longer than the line";

    LaidOutText breaking;
    breaking.prepare(font, area, flags | Qt::TextWrapAnywhere, text);
    EXPECT_LE(breaking.extent().width(), area.width());
    const QStringList lines = breaking.lineTexts();
    EXPECT_GT(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), text);
    // Words that fit are not broken: a line ends after a space, or inside the long word.
    EXPECT_EQ(lines.front().trimmed(), "Read");
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(lines[i].endsWith(' ') || (lines[i].endsWith('W') && lines[i + 1].startsWith('W')))
            << lines[i].toStdString() << " | " << lines[i + 1].toStdString();
}

// A layout that balances its last lines leaves no last line of one or two letters under its
// paragraph: the line before gives it letters, in as many lines as before. A last line that
// stands after a line feed is the text's own, and a long enough last line is left as it is.
TEST_F(LaidOutTextTest, AShortLastLineTakesLettersFromTheLineBefore)
{
    const QFont font = Fonts::systemFont(14);
    const QSizeF area(238, 1000);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere;
    // How many of the letter fill a line of the area.
    const auto perLine = [&](const QString& letter) {
        LaidOutText probe;
        probe.prepare(font, area, flags, letter.repeated(200));
        return int(probe.lineTexts().front().size() / letter.size());
    };
    const int chinese = perLine("字");
    const QString sentence = QString("字").repeated(2 * chinese);
    const int latin = perLine("word ");
    const QString words = QString("word ").repeated(latin).trimmed();
    struct Case {
        const char* name;
        QString text;
        // The last line as the plain layout leaves it, and the fewest letters it has balanced.
        QString plainLast;
        int leastLetters;
    };
    const Case cases[] = {
        {"a question's last letters", sentence + "吗？", "吗？", 3},
        {"one letter", sentence + "吗", "吗", 3},
        {"a short last word", words + " ok", "ok", 3},
        {"three letters are enough", sentence + "城市吗", "城市吗", 3},
        {"after a line feed", sentence + "\n吗？", "吗？", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaidOutText plain;
        plain.prepare(font, area, flags, c.text);
        ASSERT_EQ(plain.lineTexts().back().trimmed(), c.plainLast) << "the fixture's last line";
        LaidOutText balanced;
        balanced.setBalancesLastLines(true);
        balanced.prepare(font, area, flags, c.text);
        const QStringList lines = balanced.lineTexts();
        EXPECT_EQ(lines.size(), plain.lineTexts().size());
        EXPECT_EQ(balanced.extent().height(), plain.extent().height());
        EXPECT_LE(balanced.extent().width(), area.width());
        EXPECT_GE(lines.back().trimmed().size(), c.leastLetters) << lines.join(" | ").toStdString();
        if (c.plainLast.size() >= LaidOutText::kShortestLastLine || c.leastLetters < LaidOutText::kShortestLastLine) {
            EXPECT_EQ(lines, plain.lineTexts());
        }
        QString joined = lines.join(QString());
        EXPECT_EQ(joined.replace(QChar::LineSeparator, '\n'), c.text);
    }
}

}  // namespace
