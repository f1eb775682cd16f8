/*
 * Maps a power in dBm to a level from 1 to 4 and paints that many of the four bars in the filled
 * colour, the rest in a faint grey.
 */
#include "SignalBars.h"

#include <QPainter>

namespace {
// The level a bar needs to be filled, strongest bar first (dBm, as the module reports it).
constexpr int kFullFrom = -55;
constexpr int kThreeFrom = -65;
constexpr int kTwoFrom = -75;
constexpr double kGap = 2;
const QColor kFilled(80, 207, 239);
const QColor kEmpty(200, 200, 200, 90);
}  // namespace

SignalBars::SignalBars(int power, QWidget* parent) : View(parent), m_power(power)
{
    setObjectName("signalBars");
    setAccessibleName(QString("%1 dBm").arg(power));
    setUserInteractionEnabled(false);
}

int SignalBars::levelOf(int power)
{
    // The limits are inclusive: -55 gives 4, -56 gives 3, -75 gives 2 and -76 gives 1. Even the
    // weakest signal keeps one bar.
    if (power >= kFullFrom)
        return 4;
    if (power >= kThreeFrom)
        return 3;
    if (power >= kTwoFrom)
        return 2;
    return 1;
}

void SignalBars::drawRect(QPainter& painter, const QRectF& rect)
{
    Q_UNUSED(rect);
    const QRectF area = bounds();
    // Three gaps separate four bars: a 30-point width leaves (30 - 6) / 4 = 6 points for each.
    const double width = (area.width() - kGap * (kBars - 1)) / kBars;
    painter.setPen(Qt::NoPen);
    for (int bar = 0; bar < kBars; ++bar) {
        const double height = area.height() * (bar + 1) / kBars;
        painter.setBrush(bar < level() ? kFilled : kEmpty);
        painter.drawRoundedRect(QRectF(bar * (width + kGap), area.height() - height, width, height), 1, 1);
    }
}
