#pragma once

#include "kit/View.h"

#include <QColor>

#include <optional>
#include <vector>

// The bar chart of the portrait energy tab: one bar per chart slot, as tall as its share of
// the view's height, one bar in a highlight colour, and optionally a reference line with a
// small mark "均" at its right end. The screen computes the shares; the view only draws.
class energyBarView : public View {
    Q_OBJECT
public:
    static constexpr double kDefaultBarWidth = 6;
    static constexpr double kDefaultGapWidth = 2.5;

    explicit energyBarView(const QRectF& frame, QWidget* parent = nullptr);

    // Redraws.
    void setValueArray(const std::vector<double>& values);
    void setBarWitdh(double barWidth, double gapWidth);
    void tintColor(const QColor& color, int index);
    // Switches the reference line on at that share of the height.
    void setReferenceLine(double value);

    // Without redrawing.
    const std::vector<double>& values() const { return m_values; }
    void setValues(const std::vector<double>& values) { m_values = values; }
    std::optional<QColor> tintColor() const { return m_tintColor; }
    void setTintColor(const QColor& color) { m_tintColor = color; }

    double barWidth() const { return m_barWidth; }
    double gapWidth() const { return m_gapWidth; }
    int highlightedIndex() const { return m_highlighted; }
    std::optional<double> referenceLine() const { return m_reference; }

    static QColor barColor() { return QColor(128, 128, 128); }
    static QColor referenceColor() { return QColor(232, 25, 71); }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    std::vector<double> m_values;
    std::optional<QColor> m_tintColor;
    double m_barWidth = kDefaultBarWidth;
    double m_gapWidth = kDefaultGapWidth;
    int m_highlighted = 0;
    std::optional<double> m_reference;
};
