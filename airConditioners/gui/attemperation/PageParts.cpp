/*
 * Small builders and lookups for the control pages: words and picture names from numbers, and
 * labels and boxes with a common look. The widgets are handed to the given parent, and callers
 * adjust the returned label where they need another alignment or colour.
 */
#include "PageParts.h"

#include "OutlineEffect.h"

#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"
#include "kit/View.h"

#include "util/LocalizedStrings.h"
#include "util/StringAdditions.h"

namespace {
// Dark enough to draw the letters' edges on a white sky, light enough to blend into the dark
// frames.
const QColor kOutlineColour(20, 24, 32, 170);
}  // namespace

QString PageParts::text(const char* key)
{
    return QString::fromStdString(LocalizedStrings::text(key));
}

bool PageParts::isChineseInterface()
{
    return StringAdditions::isChineseInterface();
}

QString PageParts::qualityWord(int level)
{
    static const char* const kWords[] = {"优", "良", "一般", "差", "很差"};
    // Levels count from 1 and the table from 0: level 4 reads entry 3, "差". The check keeps other
    // levels from reading outside the table.
    if (level < 1 || level > 5)
        return {};
    return QString::fromUtf8(kWords[level - 1]);
}

QString PageParts::qualityText(int level)
{
    const QString word = qualityWord(level);
    return word.isNull() ? QString() : QString::fromUtf8("空气质量%1").arg(word);
}

QString PageParts::digitPictureName(int digit)
{
    return QString("air_Nornum_%1.png").arg(digit);
}

void PageParts::showDigits(ImageView* tens, ImageView* units, int value)
{
    // Integer division as the unit's value is drawn: a value outside 0..99 names pictures
    // that do not exist, and the views stay empty.
    tens->setImage(Image::named(digitPictureName(value / 10)));
    // The remainder after the tens: 37 gives 37 / 10 = 3 and 37 - 30 = 7; a value below 10 shows a
    // leading 0.
    units->setImage(Image::named(digitPictureName(value - (value / 10) * 10)));
}

Label* PageParts::label(QWidget* parent, const char* objectName, const QRectF& frame, double fontSize, bool bold)
{
    auto* label = new Label(frame, parent);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setPointSizeF(fontSize);
    font.setBold(bold);
    label->setFont(font);
    label->setTextColor(Qt::white);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumFontSize(8);
    return label;
}

void PageParts::outlineOnClips(QWidget* view)
{
    // The view takes ownership of the effect, and Qt deletes any effect set on it before, so a
    // view has either this outline or another effect.
    view->setGraphicsEffect(new OutlineEffect(kOutlineColour, view));
}

// Both out pointers are written unconditionally and must not be null. The caption gets no text
// here; the caller sets it.
View* PageParts::communityBox(QWidget* parent, const QRectF& frame, Label** value, Label** caption)
{
    auto* box = new View(frame, parent);
    box->setObjectName("aroundTempView");
    // Made before the labels so that it lies beneath them; its frame is in the box's own
    // coordinates and therefore starts at 0, 0.
    auto* background = new ImageView(Image::named("around_temp_bg"), box);
    background->setFrame(QRectF(QPointF(0, 0), frame.size()));
    *value = label(box, "aroundTempLabel", {0, 3, frame.width(), 26}, 20, true);
    *caption = label(box, "communityTemperatureLabel", {2, 29, frame.width() - 4, 18}, 11, false);
    box->setHidden(true);
    return box;
}
