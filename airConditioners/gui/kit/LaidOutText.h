#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;
class QRectF;
class QTextLayout;

// A text drawn in a rectangle exactly as QPainter::drawText(rect, flags, text) draws it, with
// its layout kept for the next draw of the same text in a rectangle of the same size. A label
// over a playing clip is drawn again for every frame: laying out and shaping its text each
// time costs more than drawing the glyphs.
class LaidOutText {
public:
    LaidOutText();
    ~LaidOutText();
    LaidOutText(const LaidOutText&) = delete;
    LaidOutText& operator=(const LaidOutText&) = delete;

    // Draws with the painter's font and pen. Flags this layout does not follow (mnemonics, tab
    // stops, wrapping anywhere, no clipping) and right-to-left painters go to drawText itself.
    void draw(QPainter& painter, const QRectF& rect, int flags, const QString& text);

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
    // What the lines take, as drawText measures it.
    double m_width = 0;
    double m_height = 0;
};
