/*
 * Draws and measures plain text in one or more lines, with optional shadow, shrinking font and
 * special line breaking. The setters only store a value and ask for a repaint; the work happens in
 * drawRect() and sizeThatFits(). Costly results are remembered together with the inputs they came
 * from, so a changed input is noticed by comparison and no setter has to clear them.
 */
#include "Label.h"

#include "Fonts.h"

#include "util/StringAdditions.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr double kLabelDefaultFontSize = 17;
constexpr double kUnboundedHeight = 100000;
}

Label::Label(QWidget* parent) : View(parent), m_font(Fonts::systemFont(kLabelDefaultFontSize))
{
    setUserInteractionEnabled(false);  // labels let touches through to what lies under them
}

Label::Label(const QRectF& frame, QWidget* parent) : Label(parent)
{
    setFrame(frame);
}

void Label::setText(const QString& text)
{
    m_text = text;
    update();
}

void Label::setFont(const QFont& font)
{
    m_font = font;
    update();
}

void Label::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, as textFlags() centres the text vertically in every case.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void Label::setNumberOfLines(int lines)
{
    m_numberOfLines = lines;
    update();
}

void Label::setShadowColor(const QColor& color)
{
    m_shadowColor = color;
    update();
}

void Label::setShadowOffset(const QPointF& offset)
{
    m_shadowOffset = offset;
    update();
}

void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    m_adjustsFontSize = adjusts;
    update();
}

void Label::setMinimumFontSize(double size)
{
    m_minimumFontSize = size;
    update();
}

void Label::setBreaksLongWords(bool breaks)
{
    m_breaksLongWords = breaks;
    update();
}

void Label::setBalancesLastLines(bool balances)
{
    // The rule is kept in the drawing layout itself, so the separate layouts made for measuring
    // must be given it too.
    m_laidOut.setBalancesLastLines(balances);
    update();
}

int Label::textFlags() const
{
    int flags = int(m_alignment) | Qt::AlignVCenter;
    if (m_numberOfLines != 1)
        flags |= Qt::TextWordWrap;
    // Breaking inside words is asked for only where the text may wrap at all.
    if (m_numberOfLines != 1 && m_breaksLongWords)
        flags |= Qt::TextWrapAnywhere;
    return flags;
}

QSizeF Label::sizeThatFits(const QSizeF& size) const
{
    if (m_text.isEmpty())
        return {0, 0};
    const QFontMetricsF metrics(m_font);
    // A single line ignores the width offered, so the answer can be wider than that. Rounding up
    // keeps the last fraction of a pixel from being cut.
    if (m_numberOfLines == 1)
        return {std::ceil(metrics.horizontalAdvance(m_text)), std::ceil(metrics.height())};
    // A width of zero or less means no limit, and the same large number serves for it.
    const double width = size.width() > 0 ? size.width() : kUnboundedHeight;
    if (m_breaksLongWords || balancesLastLines()) {
        // Measured by the layout that draws it: drawText's measure knows neither rule.
        MeasuredSize& last = m_lastMeasured;
        const int flags = textFlags();
        // A new input that affects the layout must be added both to this comparison and to the
        // stored record, or an old size would be returned.
        if (last.width != width || last.flags != flags || last.balanced != balancesLastLines() || last.text != m_text
            || last.font != m_font) {
            LaidOutText probe;
            probe.setBalancesLastLines(balancesLastLines());
            probe.prepare(m_font, QSizeF(width, kUnboundedHeight), flags, m_text);
            last = {m_text, m_font, flags, balancesLastLines(), width, probe.extent()};
        }
        double height = last.size.height();
        // Three lines with a spacing of 20 limit a text 100 high to 60. A line count of 0 sets no
        // limit.
        if (m_numberOfLines > 1)
            height = qMin(height, m_numberOfLines * metrics.lineSpacing());
        return {std::ceil(last.size.width()), std::ceil(height)};
    }
    QRectF box = metrics.boundingRect(QRectF(0, 0, width, kUnboundedHeight), int(Qt::TextWordWrap), m_text);
    double height = box.height();
    if (m_numberOfLines > 1)
        height = qMin(height, m_numberOfLines * metrics.lineSpacing());
    return {std::ceil(box.width()), std::ceil(height)};
}

QFont Label::fittedFont(double width) const
{
    QFont font = m_font;
    // Shrinking applies to single lines; wrapped text keeps its font.
    if (!m_adjustsFontSize || m_numberOfLines != 1)
        return font;
    FittedFont& last = m_lastFitted;
    if (last.width == width && last.minimum == m_minimumFontSize && last.text == m_text && last.font == m_font)
        return last.fitted;
    double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // Goes down one step at a time: a 17 pixel font with a minimum of 12 tries 16, 15 and so on,
    // and stops at the first that fits. At 12 it stops even if the text is still too wide.
    while (size > m_minimumFontSize && QFontMetricsF(font).horizontalAdvance(m_text) > width) {
        size -= 1;
        font.setPixelSize(int(size));
    }
    last = {m_text, m_font, width, m_minimumFontSize, font};
    return font;
}

void Label::drawRect(QPainter& painter, const QRectF& rect)
{
    if (m_text.isEmpty())
        return;
    painter.setFont(fittedFont(rect.width()));
    const int flags = textFlags();
    // Drawn as plain text, never read as markup: the text is shown exactly as given. The
    // shadow's rectangle has the same size, so both draws share one layout.
    if (m_shadowColor.alpha() > 0) {
        // The shadow comes first, so that the text covers it where they overlap.
        painter.setPen(m_shadowColor);
        m_laidOut.draw(painter, rect.translated(m_shadowOffset), flags, m_text);
    }
    painter.setPen(m_textColor);
    m_laidOut.draw(painter, rect, flags, m_text);
}

void Label::changeLabelSystemGroupName()
{
    // Going through setText() also brings the repaint.
    setText(QString::fromStdString(StringAdditions::changeLabelSystemGroupName(m_text.toStdString())));
}

QStringList Label::drawnLines() const
{
    if (m_text.isEmpty())
        return {};
    const double scaleX = View::scaleXAbove(this);
    // The layout width is the view's width without the scale above it: 150 at a scale of 1.5 is
    // laid out as 100.
    const QSizeF area(width() / scaleX, height());
    // A layout of its own answers the question, so the one used for drawing is left as it is.
    LaidOutText probe;
    probe.setBalancesLastLines(balancesLastLines());
    probe.prepare(fittedFont(area.width()), area, textFlags(), m_text);
    return probe.lineTexts();
}
