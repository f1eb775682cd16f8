/*
 * Draws a dark bar with up to one outlined button at each end. Both setters go through makeItem(),
 * which replaces the button in the given slot, sizes it to its title and has layoutSubviews()
 * place it. The layout changes position and keeps each item's width, so it can run again whenever
 * the bar's size changes.
 */
#include "Toolbar.h"

#include "Button.h"
#include "Fonts.h"
#include "Label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kItemMargin = 6;
constexpr double kItemHeight = 30;
constexpr double kItemPadding = 12;
// The platform blurs what lies behind its translucent bar, so no text there reads through;
// without a blur the bar lets so little through that none does.
constexpr double kTranslucentAlpha = 0.97;
}  // namespace

// The bordered look: a thin light outline around the title.
class BorderedItem : public Button {
public:
    using Button::Button;

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        // A pen 1 wide is centred on its path; half a unit inwards, the whole stroke stays inside
        // the rectangle.
        outline.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(outline, isHighlighted() ? QColor(255, 255, 255, 70) : QColor(255, 255, 255, 25));
        painter.setPen(QPen(QColor(255, 255, 255, 150), 1));
        painter.drawPath(outline);
        // The base class draws last, so that its drawing lies over the fill and the outline.
        Button::drawRect(painter, rect);
    }
};

Toolbar::Toolbar(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    setObjectName("toolbar");
}

Button* Toolbar::makeItem(Button*& slot, const QString& title, std::function<void()> action, const char* name)
{
    // The slot is a reference to m_left or m_right. Setting an end again frees its old button, so
    // a pointer returned earlier for that end must not be used any more.
    delete slot;
    // Measured in the same font the label gets below, or the title might not fit. A title 40 wide
    // makes an item of 40 + 2 * 12 = 64.
    const double width = QFontMetricsF(Fonts::boldSystemFont(kItemFontSize)).horizontalAdvance(title) + 2 * kItemPadding;
    slot = new BorderedItem(QRectF(0, 0, width, kItemHeight), this);
    slot->setObjectName(name);
    slot->setTitle(title);
    slot->setTitleColor(Qt::white);
    slot->titleLabel()->setFont(Fonts::boldSystemFont(kItemFontSize));
    slot->addTarget(Control::TouchUpInside, [action = std::move(action)](Control*) {
        if (action)
            action();
    });
    layoutSubviews();
    return slot;
}

Button* Toolbar::setLeftItem(const QString& title, std::function<void()> action)
{
    return makeItem(m_left, title, std::move(action), "toolbarLeftItem");
}

Button* Toolbar::setRightItem(const QString& title, std::function<void()> action)
{
    return makeItem(m_right, title, std::move(action), "toolbarRightItem");
}

void Toolbar::layoutSubviews()
{
    const QRectF area = bounds();
    // Centred: in a bar 44 high, y is 7. A right item 64 wide in a bar of 320 starts at 320 - 6 -
    // 64 = 250.
    const double y = (area.height() - kItemHeight) / 2;
    if (m_left)
        m_left->setFrame(QRectF(kItemMargin, y, m_left->frame().width(), kItemHeight));
    if (m_right)
        m_right->setFrame(QRectF(area.width() - kItemMargin - m_right->frame().width(), y, m_right->frame().width(),
                                 kItemHeight));
}

void Toolbar::drawRect(QPainter& painter, const QRectF& rect)
{
    QColor black(Qt::black);
    black.setAlphaF(kTranslucentAlpha);
    painter.fillRect(rect, black);
    painter.setPen(QColor(60, 60, 60));
    painter.drawLine(rect.topLeft(), rect.topRight());
}
