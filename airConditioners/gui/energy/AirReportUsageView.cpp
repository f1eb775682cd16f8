/*
 * Builds one card of the report's usage list: captions that are set once and three value labels
 * that setData refills from a string map. The card is laid out at fixed coordinates, so its owner
 * just places and fills it.
 */
#include "AirReportUsageView.h"

#include "EnergyLabels.h"
#include "EnergyStrings.h"

#include "kit/Fonts.h"
#include "kit/Image.h"
#include "kit/ImageView.h"
#include "kit/Label.h"

AirReportUsageView::AirReportUsageView(QWidget* parent)
    : View(QRectF(0, 0, kWidth, kHeight), parent),
      m_deviceName(makeEnergyLabel(this, QRectF(12, 8, 276, 24), "deviceName", 16, Qt::white)),
      m_timeNum(makeEnergyLabel(this, QRectF(12, 56, 130, 26), "timeNum", 18, QColor(69, 196, 235))),
      m_powerNum(makeEnergyLabel(this, QRectF(158, 56, 130, 26), "powerNum", 18, QColor(247, 201, 72)))
{
    setObjectName("airReportUsageView");
    auto* background = new ImageView(Image::named("btn_lower_nor.png").stretchable(10, 10), this);
    // Being 8 less than the row height leaves a gap between rows stacked at steps of kHeight.
    background->setFrame(QRectF(0, 0, kWidth, kHeight - 8));
    // The three value labels were made in the initializer list and would lie under this later
    // child, so it goes to the bottom.
    background->lower();
    const QColor caption(160, 170, 182);
    makeEnergyLabel(this, QRectF(12, 36, 130, 18), "timeTitle", 12, caption)->setText(energyText("reportUseTimeTitle"));
    makeEnergyLabel(this, QRectF(158, 36, 130, 18), "powerTitle", 12, caption)->setText(energyText("reportPowerTitle"));
}

void AirReportUsageView::setData(const std::optional<Usage>& usage)
{
    if (!usage)
        return;
    auto valueOf = [&usage](const char* key) {
        const auto found = usage->find(key);
        return found == usage->end() ? QString() : QString::fromStdString(found->second);
    };
    m_deviceName->setText(valueOf("DeviceName"));
    m_timeNum->setText(valueOf("Time"));
    m_powerNum->setText(valueOf("Power"));
}
