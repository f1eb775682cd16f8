#pragma once

#include "kit/ViewController.h"
#include "kit/Label.h"

#include <QList>
#include <QPointer>
#include <QString>


// The desktop unit's readings: its air-quality class, humidity and fine-dust index. The
// powered-on and powered-off pages each own one and show it for a desktop unit.
class DesktopAcDataView : public ViewController {
    Q_OBJECT
public:
    explicit DesktopAcDataView(QObject* parent = nullptr);

    // Reads the three values of the focused unit and shows them.
    void UpdateData();
    // Empty or missing texts hide what belongs to the value.
    void updateAirQuality(const QString& text);
    void updateAirHumidity(const QString& text);
    void updatePMIndex(const QString& text);
    // The labels' colour for a page mode index: white for air adaptive, dark blue for cool.
    void resetLabelsColorByModeInView(int mode);
    // The class word of a quality class reading: 0 and 1 "优", 2 "中", 3 "差", else none.
    static QString qualityClassText(int airQuality);

    Label* airQualityClassLabel() const { return m_airQualityClassLabel; }
    Label* airQualityDescription() const { return m_airQualityDescription; }
    Label* humidityLabel() const { return m_humidityLabel; }
    Label* humidityUnitLabel() const { return m_humidityUnitLabel; }
    Label* humidityDescription() const { return m_humidityDescription; }
    Label* pmIndexLabel() const { return m_pmIndexLabel; }
    Label* pmIndexUnitLabel() const { return m_pmIndexUnitLabel; }
    Label* pmIndexDescription() const { return m_pmIndexDescription; }

protected:
    void loadView() override;

private:
    QList<Label*> allLabels() const;

    QPointer<Label> m_airQualityClassLabel;
    QPointer<Label> m_airQualityDescription;
    QPointer<Label> m_humidityLabel;
    QPointer<Label> m_humidityUnitLabel;
    QPointer<Label> m_humidityDescription;
    QPointer<Label> m_pmIndexLabel;
    QPointer<Label> m_pmIndexUnitLabel;
    QPointer<Label> m_pmIndexDescription;
};
