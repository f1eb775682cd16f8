/*
 * Builds and fills three columns of readings for a desktop unit. UpdateData() pulls the values
 * from the unit manager and hands them as texts to the three update methods, which can also be
 * called on their own. The labels are made in loadView(), so the methods that use them ask for
 * view() first.
 */
#include "DesktopAcDataView.h"

#include "PageParts.h"

#include "kit/Label.h"
#include "kit/View.h"

#include "basic/AirconMng.h"
#include "util/AppState.h"

namespace {

constexpr double kColumnWidth = 100;
const QColor kCoolColour(39, 95, 130);

Label* makeLabel(View* parent, const char* name, const QRectF& frame, double fontSize, bool bold)
{
    return PageParts::label(parent, name, frame, fontSize, bold);
}

}  // namespace

DesktopAcDataView::DesktopAcDataView(QObject* parent) : ViewController(parent) {}

// The interface file "DesktopAcDataView": three columns of 100 points, value above caption.
void DesktopAcDataView::loadView()
{
    auto* view = new View(QRectF(10, 300, 300, 100));
    view->setObjectName("desktopAcDataView");
    setView(view);
    m_airQualityClassLabel = makeLabel(view, "airQualityClassLabel", {0, 14, kColumnWidth, 40}, 26, true);
    m_airQualityDescription = makeLabel(view, "airQualityDescription", {0, 60, kColumnWidth, 22}, 13, false);
    m_airQualityDescription->setText(PageParts::text("desktop.air_quality"));

    // Number and unit share a column: the number is right-aligned in 62 points and the unit starts
    // 2 points after it, so the two stay together whatever the number's length. The index column
    // does the same with 56 points, from x = 200 to 256 and the unit at 258.
    m_humidityLabel = makeLabel(view, "humidityLabel", {kColumnWidth, 14, 62, 40}, 26, true);
    m_humidityLabel->setTextAlignment(Qt::AlignRight);
    m_humidityUnitLabel = makeLabel(view, "humidityUnitLabel", {kColumnWidth + 64, 26, 34, 24}, 13, false);
    m_humidityUnitLabel->setTextAlignment(Qt::AlignLeft);
    m_humidityUnitLabel->setText("%");
    m_humidityDescription = makeLabel(view, "humidityDescription", {kColumnWidth, 60, kColumnWidth, 22}, 13, false);
    m_humidityDescription->setText(PageParts::text("desktop.humidity"));

    m_pmIndexLabel = makeLabel(view, "pmIndexLabel", {2 * kColumnWidth, 14, 56, 40}, 26, true);
    m_pmIndexLabel->setTextAlignment(Qt::AlignRight);
    m_pmIndexUnitLabel = makeLabel(view, "pmIndexUnitLabel", {2 * kColumnWidth + 58, 26, 42, 24}, 11, false);
    m_pmIndexUnitLabel->setTextAlignment(Qt::AlignLeft);
    m_pmIndexUnitLabel->setText(QString::fromUtf8("μg/m³"));
    m_pmIndexDescription = makeLabel(view, "pmIndexDescription", {2 * kColumnWidth, 60, kColumnWidth, 22}, 13, false);
    m_pmIndexDescription->setText(PageParts::text("desktop.pm_index"));
}

// In creation order; a label added to loadView() must be added here too, or it keeps its colour
// when the mode changes.
QList<Label*> DesktopAcDataView::allLabels() const
{
    return {m_airQualityClassLabel, m_airQualityDescription, m_humidityLabel, m_humidityUnitLabel,
            m_humidityDescription, m_pmIndexLabel, m_pmIndexUnitLabel, m_pmIndexDescription};
}

QString DesktopAcDataView::qualityClassText(int airQuality)
{
    switch (airQuality) {
    case 0:
    case 1: return QString::fromUtf8("优");
    case 2: return QString::fromUtf8("中");
    case 3: return QString::fromUtf8("差");
    default: return {};
    }
}

// The numbers are turned into texts that are never empty, so this path always unhides the humidity
// and index columns, a reading of 0 included. Without a manager the labels keep what they showed.
void DesktopAcDataView::UpdateData()
{
    view();
    AirconMng* manager = AppState::shared().pAirconMng();
    if (!manager)
        return;
    updateAirQuality(qualityClassText(manager->getAirQuality()));
    updateAirHumidity(QString::number(manager->getHumidity()));
    updatePMIndex(QString::number(manager->getPMIndex()));
}

// Sets only the text: an unknown class leaves the word blank, while whether the word and its
// caption show is decided in updatePMIndex().
void DesktopAcDataView::updateAirQuality(const QString& text)
{
    view();
    m_airQualityClassLabel->setText(text);
}

void DesktopAcDataView::updateAirHumidity(const QString& text)
{
    view();
    const bool none = text.isEmpty();
    for (Label* label : {m_humidityLabel.data(), m_humidityUnitLabel.data(), m_humidityDescription.data()})
        label->setHidden(none);
    // An empty text leaves the old number in the hidden label.
    if (!none)
        m_humidityLabel->setText(text);
}

void DesktopAcDataView::updatePMIndex(const QString& text)
{
    view();
    const bool none = text.isEmpty();
    // The air-quality word and caption come and go with the index, so a missing index hides two
    // columns and leaves only humidity.
    for (Label* label : {m_pmIndexLabel.data(), m_pmIndexUnitLabel.data(), m_pmIndexDescription.data(),
                         m_airQualityDescription.data(), m_airQualityClassLabel.data()})
        label->setHidden(none);
    if (!none)
        m_pmIndexLabel->setText(text);
}

void DesktopAcDataView::resetLabelsColorByModeInView(int mode)
{
    view();
    QColor colour;
    if (mode == 4)
        colour = Qt::white;
    else if (mode == 0)
        colour = kCoolColour;
    else
        return;
    for (Label* label : allLabels())
        label->setTextColor(colour);
}
