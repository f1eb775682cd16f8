#pragma once

#include <QPointer>

#include <string>

class Label;
class QWidget;

// The community-temperature box that the temperature panel and the powered-off page share:
// the demo user's fixed 20, the app-wide cache of the unit manager, one fetch per newly
// focused unit, and the temperatures the service pushes (Message::kAroundTempNotification).
class CommunityTemperatureBox {
public:
    static constexpr const char* kDemoTemperature = "20";

    CommunityTemperatureBox(QWidget* box, Label* value);

    // Shows what is known for the focused unit, and fetches its temperature the first time this
    // box sees that unit focused. Nothing without a focused unit.
    void update();
    // A pushed temperature: cached; shown when `applies` (the box is meant for this kind of
    // unit) and it is the focused unit's.
    void pushed(const std::string& mac, const std::string& temp, bool applies);
    void hide();
    const std::string& aroundTempDeviceMac() const { return m_aroundTempDeviceMac; }

    // The whole value of a cached text (as the service or a push gave it).
    static int wholeValue(const std::string& text);

private:
    void show(int temperature);

    QPointer<QWidget> m_box;
    QPointer<Label> m_value;
    std::string m_aroundTempDeviceMac;
};
