#include "LaidOutText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

// What drawText is asked here: where the text goes in the rectangle, and wrapping at words.
constexpr int kFollowedFlags = Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | Qt::TextWordWrap;
// The width drawText gives a line that does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;

}  // namespace

LaidOutText::LaidOutText() = default;
LaidOutText::~LaidOutText() = default;

bool LaidOutText::isFollowed(const QPainter& painter, int flags, const QString& text)
{
    if ((flags & ~kFollowedFlags) != 0 || painter.layoutDirection() == Qt::RightToLeft)
        return false;
    const QFont& font = painter.font();
    if (font.underline() || font.overline() || font.strikeOut())
        return false;
    // A text of several length variants (parted by U+009C) takes the one that fits.
    return !text.contains(QChar(0x9c));
}

void LaidOutText::layOut(const QFont& font, const QSizeF& size, int flags, const QString& text)
{
    // As drawText reads the text: a carriage return or a tab is a space, a line feed a break.
    QString shown = text;
    for (QChar& c : shown) {
        if (c == u'\r' || c == u'\t')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    auto layout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    // The lines are placed in the rectangle below, not by the layout.
    option.setAlignment((flags & Qt::AlignJustify) ? Qt::AlignJustify : Qt::AlignLeft);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after the layout, for every draw to come.
    layout->setCacheEnabled(true);

    const qreal lineWidth = (flags & Qt::TextWordWrap) ? qMax<qreal>(0, size.width()) : kUnwrappedLineWidth;
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    qreal width = 0;
    layout->beginLayout();
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        height += leading;
        // Each line starts on a whole pixel.
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = qMax(width, line.naturalTextWidth());
        // Lines below the rectangle would be cut off: they are not laid out.
        if (height >= size.height())
            break;
    }
    layout->endLayout();

    m_layout = std::move(layout);
    m_text = text;
    m_font = font;
    m_size = size;
    m_flags = flags;
    m_width = width;
    m_height = height;
}

void LaidOutText::draw(QPainter& painter, const QRectF& rect, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!isFollowed(painter, flags, text)) {
        m_layout.reset();
        painter.drawText(rect, flags, text);
        return;
    }
    const QFont& font = painter.font();
    if (!m_layout || m_flags != flags || m_size != rect.size() || m_text != text || m_font != font)
        layOut(font, rect.size(), flags, text);

    qreal top = 0;
    if (flags & Qt::AlignBottom)
        top = rect.height() - m_height;
    else if (flags & Qt::AlignVCenter)
        top = (rect.height() - m_height) / 2;
    qreal left = 0;
    if (flags & Qt::AlignRight)
        left = rect.width() - m_width;
    else if (flags & Qt::AlignHCenter)
        left = (rect.width() - m_width) / 2;
    // Text that does not fit is cut at the rectangle.
    const bool cut = !rect.contains(QRectF(rect.x() + left, rect.y() + top, m_width, m_height));
    if (cut) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        const qreal advance = line.horizontalAdvance();
        qreal x = 0;
        if (flags & Qt::AlignRight)
            x = rect.width() - advance;
        else if (flags & Qt::AlignHCenter)
            x = (rect.width() - advance) / 2;
        line.draw(&painter, QPointF(rect.x() + x, rect.y() + top));
    }
    if (cut)
        painter.restore();
}
