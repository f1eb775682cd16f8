#include "LaidOutText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <optional>

namespace {

// What drawText is asked here: where the text goes in the rectangle, and wrapping.
constexpr int kFollowedFlags =
    Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask | Qt::TextWordWrap | Qt::TextWrapAnywhere;
// The width drawText gives a line that does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;
// Widths closer than this (in points) are one for the search of a balanced width.
constexpr qreal kBalanceStep = 1;

bool wraps(int flags)
{
    return flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
}

QTextOption::WrapMode wrapModeOf(int flags)
{
    if ((flags & Qt::TextWordWrap) && (flags & Qt::TextWrapAnywhere))
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (flags & Qt::TextWrapAnywhere)
        return QTextOption::WrapAnywhere;
    return (flags & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::ManualWrap;
}

// As drawText reads the text: a carriage return or a tab is a space, a line feed a break.
QString shownText(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        if (c == u'\r' || c == u'\t')
            c = u' ';
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    return shown;
}

std::unique_ptr<QTextLayout> makeLayout(const QString& shown, const QFont& font, int flags)
{
    auto layout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    // The lines are placed in the rectangle below, not by the layout.
    option.setAlignment((flags & Qt::AlignJustify) ? Qt::AlignJustify : Qt::AlignLeft);
    option.setWrapMode(wrapModeOf(flags));
    layout->setTextOption(option);
    // Keeps the shaped glyphs after the layout, for every draw to come.
    layout->setCacheEnabled(true);
    return layout;
}

struct Extent {
    qreal width = 0;
    qreal height = 0;
    // Every line of the text was laid out (none fell below the rectangle).
    bool whole = true;
};

// Lays the lines out one under the other; the lines from `narrowFrom` on (when not negative)
// get `narrowWidth` instead of `width`. Lines below `bottom` would be cut off: they are not
// laid out.
Extent placeLines(QTextLayout& layout, const QFont& font, qreal width, qreal bottom, int narrowFrom = -1,
                  qreal narrowWidth = 0)
{
    const qreal leading = QFontMetricsF(font).leading();
    Extent extent;
    extent.height = -leading;
    layout.beginLayout();
    for (int index = 0;; ++index) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(narrowFrom >= 0 && index >= narrowFrom ? narrowWidth : width);
        extent.height += leading;
        // Each line starts on a whole pixel.
        extent.height = std::ceil(extent.height);
        line.setPosition(QPointF(0, extent.height));
        extent.height += line.ascent() + line.descent();
        extent.width = qMax(extent.width, line.naturalTextWidth());
        if (extent.height >= bottom)
            break;
    }
    layout.endLayout();
    const int count = layout.lineCount();
    extent.whole = count == 0
                   || layout.lineAt(count - 1).textStart() + layout.lineAt(count - 1).textLength() >= layout.text().size();
    return extent;
}

// The letters a line shows: its graphemes that are not blank.
int lettersIn(const QString& line)
{
    int letters = 0;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype start = 0, end; (end = graphemes.toNextBoundary()) >= 0; start = end)
        if (!line.mid(start, end - start).trimmed().isEmpty())
            ++letters;
    return letters;
}

int linesAt(const QString& text, const QFont& font, int flags, qreal width)
{
    auto layout = makeLayout(text, font, flags);
    placeLines(*layout, font, width, kUnwrappedLineWidth);
    return layout->lineCount();
}

// The width for the last two lines at which a short last line gets letters from the line
// before it and both stay two lines; nothing when the last line is long enough, or when it
// ends its own paragraph after a break the text makes.
std::optional<qreal> balancedWidth(const QTextLayout& layout, const QString& shown, const QFont& font, int flags,
                                   qreal width)
{
    const int count = layout.lineCount();
    if (count < 2)
        return std::nullopt;
    const QTextLine last = layout.lineAt(count - 1);
    if (lettersIn(shown.mid(last.textStart(), last.textLength())) >= LaidOutText::kShortestLastLine)
        return std::nullopt;
    const QTextLine before = layout.lineAt(count - 2);
    const QString tail = shown.mid(before.textStart());
    if (tail.left(last.textStart() - before.textStart()).contains(QChar::LineSeparator))
        return std::nullopt;
    // The narrowest width that keeps the two lines two: both about as long as each other.
    qreal fits = width;
    qreal tooNarrow = 0;
    while (fits - tooNarrow > kBalanceStep) {
        const qreal middle = (fits + tooNarrow) / 2;
        if (linesAt(tail, font, flags, middle) <= 2)
            fits = middle;
        else
            tooNarrow = middle;
    }
    if (fits >= width)
        return std::nullopt;
    return std::ceil(fits);
}

}  // namespace

LaidOutText::LaidOutText() = default;
LaidOutText::~LaidOutText() = default;

void LaidOutText::setBalancesLastLines(bool balances)
{
    m_balancesLastLines = balances;
}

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
    const QString shown = shownText(text);
    const qreal lineWidth = wraps(flags) ? qMax<qreal>(0, size.width()) : kUnwrappedLineWidth;
    auto layout = makeLayout(shown, font, flags);
    Extent extent = placeLines(*layout, font, lineWidth, size.height());
    if (m_balancesLastLines && wraps(flags) && extent.whole) {
        if (const auto narrower = balancedWidth(*layout, shown, font, flags, lineWidth)) {
            auto balanced = makeLayout(shown, font, flags);
            const int lines = layout->lineCount();
            const Extent balancedExtent = placeLines(*balanced, font, lineWidth, size.height(), lines - 2, *narrower);
            // Laid out in its context the text may break otherwise than alone: only a layout
            // of as many lines counts.
            if (balanced->lineCount() == lines && balancedExtent.whole) {
                layout = std::move(balanced);
                extent = balancedExtent;
            }
        }
    }

    m_layout = std::move(layout);
    m_text = text;
    m_font = font;
    m_size = size;
    m_flags = flags;
    m_laidOutBalanced = m_balancesLastLines;
    m_width = extent.width;
    m_height = extent.height;
}

void LaidOutText::prepare(const QFont& font, const QSizeF& size, int flags, const QString& text)
{
    if (!m_layout || m_flags != flags || m_size != size || m_text != text || m_font != font
        || m_laidOutBalanced != m_balancesLastLines)
        layOut(font, size, flags, text);
}

QStringList LaidOutText::lineTexts() const
{
    QStringList lines;
    if (!m_layout)
        return lines;
    const QString shown = m_layout->text();
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        lines.append(shown.mid(line.textStart(), line.textLength()));
    }
    return lines;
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
    prepare(painter.font(), rect.size(), flags, text);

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
