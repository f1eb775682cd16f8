#pragma once

#include "LaidOutText.h"
#include "View.h"

#include <QFont>
#include <QString>

// The kit's label. It draws its text itself, always as plain text, so a
// name or a message from outside is never read as markup.
class Label : public View {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QRectF& frame, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    Qt::Alignment textAlignment() const { return m_alignment; }
    void setTextAlignment(Qt::Alignment alignment);  // horizontal part; text is centred vertically
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);  // 0: as many as needed
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color);
    QPointF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(const QPointF& offset);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    // The smallest font size a fitted text shrinks to; past it the text is drawn as it is.
    static constexpr double kDefaultMinimumFontSize = 6;
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size);

    // Of a text of several lines: whether a word too long for a line is broken where the line
    // ends (outside text: a long address, a word of 80 letters), rather than run past the
    // label's sides.
    bool breaksLongWords() const { return m_breaksLongWords; }
    void setBreaksLongWords(bool breaks);
    // Of a text of several lines: whether a last line that would hold only one or two letters
    // (LaidOutText::kShortestLastLine) takes letters from the line before it.
    bool balancesLastLines() const { return m_laidOut.balancesLastLines(); }
    void setBalancesLastLines(bool balances);

    QSizeF sizeThatFits(const QSizeF& size) const override;
    // The text of each line as the label draws it in its frame now.
    QStringList drawnLines() const;
    // The font the text is drawn in within the width: the label's own, or smaller down to the
    // shrink minimum when it adjusts a single line to fit.
    QFont fittedFont(double width) const;
    // Text flags as drawn: alignment, vertical centring and word wrap for more than one line.
    int textFlags() const;
    // "My Home" or "我的家" shows as the localised default group name.
    void changeLabelSystemGroupName();

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:

    QString m_text;
    QFont m_font;
    QColor m_textColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_numberOfLines = 1;
    QColor m_shadowColor = Qt::transparent;
    QPointF m_shadowOffset{0, -1};
    bool m_adjustsFontSize = false;
    double m_minimumFontSize = kDefaultMinimumFontSize;
    bool m_breaksLongWords = false;
    // The last font fitted and what it was fitted for: a label over a playing clip is drawn
    // again for every frame, and measuring its text each time would cost more than drawing it.
    struct FittedFont {
        QString text;
        QFont font;
        double width = -1;
        double minimum = 0;
        QFont fitted;
    };
    mutable FittedFont m_lastFitted;
    // The text's layout, kept while the label draws the same text at the same size.
    LaidOutText m_laidOut;
    // The last size measured for a text laid out here (breaking long words or balancing), and
    // what it was measured for: a long text is laid out once per width, not per layout pass.
    struct MeasuredSize {
        QString text;
        QFont font;
        int flags = 0;
        bool balanced = false;
        double width = -1;
        QSizeF size;
    };
    mutable MeasuredSize m_lastMeasured;
};
