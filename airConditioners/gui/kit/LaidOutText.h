#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QRectF;
class QTextLayout;

// A text drawn in a rectangle exactly as QPainter::drawText(rect, flags, text) draws it, with
// its layout kept for the next draw of the same text in a rectangle of the same size. A label
// over a playing clip is drawn again for every frame: laying out and shaping its text each
// time costs more than drawing the glyphs.
//
// Wrapping follows the flags as drawText does, with one addition: Qt::TextWordWrap together
// with Qt::TextWrapAnywhere wraps at words and breaks only a word longer than the line (where
// drawText would break every line anywhere).
class LaidOutText {
public:
    // A last line of fewer letters than this stands alone under its paragraph, when the
    // layout balances its last lines.
    static constexpr int kShortestLastLine = 3;

    LaidOutText();
    ~LaidOutText();
    LaidOutText(const LaidOutText&) = delete;
    LaidOutText& operator=(const LaidOutText&) = delete;

    // Whether a wrapped text whose last line would hold fewer than kShortestLastLine letters
    // (a lone "吗？" under a Chinese sentence) has its last two lines balanced instead: the
    // line before gives up letters until both are about as long, in as many lines as before.
    void setBalancesLastLines(bool balances);
    bool balancesLastLines() const { return m_balancesLastLines; }

    // Draws with the painter's font and pen. Flags this layout does not follow (mnemonics, tab
    // stops, no clipping) and right-to-left painters go to drawText itself.
    void draw(QPainter& painter, const QRectF& rect, int flags, const QString& text);

    // Lays the text out for a rectangle of the size, as draw() would (and keeps it for draw()).
    void prepare(const QFont& font, const QSizeF& size, int flags, const QString& text);
    // What the laid-out lines take: the widest line and the height of all of them.
    QSizeF extent() const { return {m_width, m_height}; }
    // The text of each laid-out line, in order.
    QStringList lineTexts() const;

    // Whether the layout is kept: the last draw laid it out here (for tests).
    bool holdsLayout() const { return m_layout != nullptr; }

private:
    static bool isFollowed(const QPainter& painter, int flags, const QString& text);
    void layOut(const QFont& font, const QSizeF& size, int flags, const QString& text);

    std::unique_ptr<QTextLayout> m_layout;
    QString m_text;
    QFont m_font;
    QSizeF m_size;
    int m_flags = 0;
    bool m_balancesLastLines = false;
    bool m_laidOutBalanced = false;
    // What the lines take, as drawText measures it.
    double m_width = 0;
    double m_height = 0;
};
