/*
 * Draws a button whose title, colours and pictures depend on the control's state. Each attribute
 * has a map keyed by state bits, and forState() picks the entry to use. Title attributes are
 * pushed into a child label by refreshTitle(), so each setter and state change that affects them
 * must end there. Pictures are looked up afresh in drawRect(), so their setters just ask for a
 * repaint. The static factories build the navigation-bar buttons from a table of looks.
 */
#include "Button.h"

#include "Fonts.h"
#include "Label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr double kBarButtonHeight = 30;
constexpr double kBarButtonMinimumTitleWidth = 40;
// Room beside the title, so that it stays clear of the picture's rounded ends and arrow.
constexpr double kBackButtonExtraWidth = 20;
constexpr double kRectButtonExtraWidth = 14;

// Measures in the same system font and size that makeBarButton() gives the label, so the computed
// width matches the drawn title.
double titleWidth(const QString& title, double fontSize)
{
    return title.isEmpty() ? 0 : QFontMetricsF(Fonts::systemFont(fontSize)).horizontalAdvance(title);
}

struct BarButtonLook {
    const char* background;
    int leftCap;
    int topCap;
    double extraWidth;
    QColor titleColor;
    QColor shadowColor;
    QPointF shadowOffset;
    QMarginsF insets;  // left, top, right, bottom
};

// The minimum applies to the title before the extra room is added: a 25-point title counts as 40,
// giving a width of 54 for the rectangular looks and 60 for the back look. The button has no
// parent yet, so the caller must place or delete it.
Button* makeBarButton(const QString& title, double fontSize, const BarButtonLook& look)
{
    const double width = std::max(kBarButtonMinimumTitleWidth, titleWidth(title, fontSize)) + look.extraWidth;
    auto* button = new Button(QRectF(0, 0, width, kBarButtonHeight));
    button->setBackgroundImage(Image::named(look.background).stretchable(look.leftCap, look.topCap));
    button->setTitle(title);
    button->setTitleColor(look.titleColor);
    button->titleLabel()->setFont(Fonts::systemFont(fontSize));
    button->titleLabel()->setShadowOffset(look.shadowOffset);
    button->setTitleShadowColor(look.shadowColor);
    button->setTitleEdgeInsets(look.insets);
    return button;
}
}  // namespace

Button::Button(QWidget* parent) : Control(parent), m_titleLabel(new Label(this))
{
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setFont(Fonts::systemFont(15));
    // The Normal entry also serves every state without a colour of its own, so titles stay white
    // until a colour is set.
    m_titleColors.insert(Normal, Qt::white);
    m_titleLabel->setShadowOffset(QPointF(0, 0));
}

Button::Button(const QRectF& frame, QWidget* parent) : Button(parent)
{
    setFrame(frame);
}

// With Selected and Highlighted both on and no entry for the pair, Selected wins over Highlighted.
// A disabled state has no fallback step of its own: without an exact entry or one for its other
// bits it ends at Normal. If Normal is missing too, the result is a default value: an empty
// string, an invalid colour or a null picture.
template <typename T>
T Button::forState(const QMap<unsigned, T>& map, unsigned state)
{
    // The platform falls back from a combined state to its parts, then to normal.
    if (auto it = map.constFind(state); it != map.constEnd())
        return *it;
    if (state & Selected)
        if (auto it = map.constFind(Selected); it != map.constEnd())
            return *it;
    if (state & Highlighted)
        if (auto it = map.constFind(Highlighted); it != map.constEnd())
            return *it;
    return map.value(Normal);
}

void Button::setTitle(const QString& title, unsigned state)
{
    m_titles.insert(state, title);
    refreshTitle();
}

QString Button::titleForState(unsigned state) const
{
    return forState(m_titles, state);
}

void Button::setTitleColor(const QColor& color, unsigned state)
{
    m_titleColors.insert(state, color);
    refreshTitle();
}

QColor Button::titleColorForState(unsigned state) const
{
    return forState(m_titleColors, state);
}

void Button::setTitleShadowColor(const QColor& color, unsigned state)
{
    m_shadowColors.insert(state, color);
    refreshTitle();
}

void Button::setImage(const Image& image, unsigned state)
{
    m_images.insert(state, image);
    update();
}

Image Button::imageForState(unsigned state) const
{
    return forState(m_images, state);
}

void Button::setBackgroundImage(const Image& image, unsigned state)
{
    m_backgrounds.insert(state, image);
    update();
}

Image Button::backgroundImageForState(unsigned state) const
{
    return forState(m_backgrounds, state);
}

// Lays out directly, as the label's frame is derived from the insets and the button's own size has
// not changed.
void Button::setTitleEdgeInsets(const QMarginsF& insets)
{
    m_titleInsets = insets;
    layoutSubviews();
}

Button* Button::createButtonOfBackType(const QString& title, double fontSize)
{
    return makeBarButton(title, fontSize,
                         {"Btn_Back_BG.png", 30, 11, kBackButtonExtraWidth, Qt::black, Qt::white, {0, 1}, {12, 0, 4, 0}});
}

Button* Button::createButtonOfRectType(const QString& title, double fontSize)
{
    return makeBarButton(title, fontSize,
                         {"Btn_Rect_BG.png", 11, 11, kRectButtonExtraWidth, Qt::black, Qt::white, {0, 1}, {2, 0, 2, 0}});
}

Button* Button::createButtonOfRedRectType(const QString& title, double fontSize)
{
    return makeBarButton(title, fontSize, {"Btn_Nav_Red_Rect.png", 11, 11, kRectButtonExtraWidth, Qt::white, Qt::black,
                                           {0, -1}, {2, 0, 2, 0}});
}

// Uses the same minimum and extra room as makeBarButton(), so a 50-point title gives 64. Position
// and height stay as they are; the caller sets the new title separately.
void Button::adjustWidthOfRectBtn(double fontSize, const QString& title)
{
    QRectF f = frame();
    f.setWidth(std::max(kBarButtonMinimumTitleWidth, titleWidth(title, fontSize)) + kRectButtonExtraWidth);
    setFrame(f);
    setTitleEdgeInsets({2, 0, 2, 0});
}

void Button::setImageToFitHeight()
{
    m_imageFitsHeight = true;
    update();
}

// Each cap ends just short of the middle: a picture 24 wide and 30 high gets caps of 11 and 14. It
// expects a picture with a size, since 0 would give a cap of -1.
void Button::setBackgroundWithImage(const Image& image)
{
    const int leftCap = int(image.width() / 2 - 1);
    const int topCap = int(image.height() / 2 - 1);
    setBackgroundImage(image.stretchable(leftCap, topCap));
}

// The base call comes first here and in the two setters below, because refreshTitle() reads
// state() and must find the new value.
void Button::setHighlighted(bool highlighted)
{
    Control::setHighlighted(highlighted);
    refreshTitle();
}

void Button::setSelected(bool selected)
{
    Control::setSelected(selected);
    refreshTitle();
}

void Button::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    refreshTitle();
}

// Copies text, colour and shadow colour for the current state into the label. Font and shadow
// offset do not vary by state and are set on the label itself.
void Button::refreshTitle()
{
    m_titleLabel->setText(currentTitle());
    m_titleLabel->setTextColor(titleColorForState(state()));
    m_titleLabel->setShadowColor(forState(m_shadowColors, state()));
    update();
}

// Title and picture are counted side by side, with the horizontal insets, and the background sets
// a lower limit. A 50-point title, a 20-point picture and insets of 12 and 4 need 86, but a
// background 100 wide makes it 100. The proposed size and the vertical insets play no part.
QSizeF Button::sizeThatFits(const QSizeF&) const
{
    const QSizeF title = m_titleLabel->sizeThatFits({});
    const QSizeF image = imageForState(state()).size();
    const QSizeF background = backgroundImageForState(state()).size();
    const double width = std::max(title.width() + image.width() + m_titleInsets.left() + m_titleInsets.right(),
                                  background.width());
    const double height = std::max({title.height(), image.height(), background.height()});
    return {width, height};
}

void Button::layoutSubviews()
{
    m_titleLabel->setFrame(bounds().marginsRemoved(m_titleInsets));
}

// The background fills the whole rectangle and the picture is centred over it; the title is a
// child widget, so it paints itself on top of both.
void Button::drawRect(QPainter& painter, const QRectF& rect)
{
    backgroundImageForState(state()).draw(painter, rect);
    const Image image = imageForState(state());
    if (image.isNull())
        return;
    // Fitting scales up as well as down: 20 by 10 in a 100 by 30 button becomes 60 by 30, while a
    // very wide picture is limited by the width instead. Without fitting, a picture is never
    // enlarged, and each side is cut to the button's separately, so 60 by 20 in 40 by 30 is drawn
    // squeezed to 40 by 20.
    QSizeF size = image.size();
    if (m_imageFitsHeight)
        size = size.scaled(QSizeF(rect.width(), rect.height()), Qt::KeepAspectRatio);
    else
        size = size.boundedTo(rect.size());
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(rect.center());
    painter.save();
    painter.setClipRect(rect);
    image.draw(painter, target);
    painter.restore();
}
