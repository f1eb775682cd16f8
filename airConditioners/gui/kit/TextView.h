#pragma once

#include "ScrollView.h"

#include <QMarginsF>

class Label;

// A read-only text view of the phone platform: the text wrapped to the view's width less its
// inset, on a plane a finger drags up and down (a drag never selects text), with the
// scroll indicator at the right edge while there is more text than shows.
class TextView : public ScrollView {
    Q_OBJECT
public:
    static constexpr double kDefaultInset = 8;
    static constexpr double kIndicatorWidth = 3;
    static constexpr double kIndicatorMargin = 2;

    explicit TextView(const QRectF& frame, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QFont font() const;
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    QMarginsF textContainerInset() const { return m_inset; }
    void setTextContainerInset(const QMarginsF& inset);
    Label* textLabel() const { return m_label; }
    // The scroll indicator, in the view's coordinates; empty when all the text shows.
    QRectF indicatorFrame() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contentOffsetChanged() override;

private:
    void layoutText();

    Label* m_label;
    View* m_indicator;
    QMarginsF m_inset{kDefaultInset, kDefaultInset, kDefaultInset, kDefaultInset};
};
