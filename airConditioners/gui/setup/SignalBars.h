#pragma once

#include "kit/View.h"

// A network's signal as a phone shows it: four bars of rising height, as many filled as the
// signal is strong, in place of the module's raw level in dBm.
class SignalBars : public View {
    Q_OBJECT
public:
    static constexpr int kBars = 4;

    explicit SignalBars(int power, QWidget* parent = nullptr);

    int power() const { return m_power; }
    // 1 (weak) to kBars (strong).
    int level() const { return levelOf(m_power); }
    static int levelOf(int power);

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    int m_power;
};
