#pragma once

#include "kit/Control.h"
#include "kit/Image.h"

#include <QSizeF>

#include <chrono>
#include <optional>

// The app's slide switch: track, knob and end caps are pictures that a skin names; the knob
// follows the finger and the switch settles on or off with a short eased animation driven by
// redraws. defaultStatusWithOn() sets the state without any event; a user's touch or setOn()
// sends value-changed.
class VXSwitch : public Control {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kAnimationDuration = 0.25;  // seconds for a full travel
    static constexpr double kSnapDistance = 3;          // points from an end that draw as the end
    static constexpr int kStretchCap = 12;

    // Made from a frame: sends events from the start, starts off.
    explicit VXSwitch(const QRectF& frame, QWidget* parent = nullptr);
    ~VXSwitch() override;

    bool isOn() const { return m_percent > 0.5; }
    void setOn(bool on) { setOn(on, false); }
    void setOn(bool on, bool animated);
    void defaultStatusWithOn(bool on);
    void performSwitchToPercent(double target);

    double percent() const { return m_percent; }
    double knobWidth() const { return m_knobWidth; }
    void setKnobWidth(double width) { m_knobWidth = width; }
    double endcapWidth() const { return m_endcapWidth; }
    void setEndcapWidth(double width) { m_endcapWidth = width; }
    double drawHeight() const { return m_drawHeight; }
    void setDrawHeight(double height) { m_drawHeight = height; }
    bool isAnimating() const { return m_endDate.has_value(); }
    bool sendsEvents() const { return m_sendEvent; }

    // The knob position the next drawing uses (0 off to 1 on), snapping and animation included.
    double drawnPosition();
    // Where the knob is drawn, in the control's coordinates.
    QRectF knobRect();

    // The six picture names; a skin sets them before initCommon.
    QString imgSliderOff, imgSliderOn, imgSliderThumbPressed, imgSliderThumb, imgSliderTrackPressed, imgSliderTrack;

protected:
    // For the loaded-from-interface form: starts on and sends no event before the first
    // defaultStatusWithOn().
    struct FromInterfaceFile {};
    VXSwitch(FromInterfaceFile, const QRectF& frame, QWidget* parent);

    // Renders the pictures; skins set their values and names first, then call this.
    virtual void initCommon();
    // The marks under the knob; nothing here.
    virtual void drawUnderlayersInRect(QPainter& painter, const QRectF& rect, double offset, double trackWidth);

    bool beginTracking(const QPointF& point) override;
    bool continueTracking(const QPointF& point) override;
    void endTracking(const QPointF& point) override;
    void cancelTrackingWithEvent() override;
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    void finishEvent();
    void renderTrackImages();
    double travel() const { return bounds().width() - m_knobWidth; }

    Image m_knobImage, m_knobImagePressed, m_sliderOff, m_sliderOn, m_buttonEndTrack, m_buttonEndTrackPressed;
    double m_percent = 0;
    double m_oldPercent = 0;
    double m_knobWidth = 0;
    double m_endcapWidth = 0;
    double m_scale = 1;
    double m_drawHeight = 0;
    double m_animationDuration = kAnimationDuration;
    QSizeF m_lastBoundsSize;
    std::optional<Clock::time_point> m_endDate;
    bool m_mustFlip = false;
    bool m_sendEvent = true;
    bool m_notSendEvent = false;
    bool m_redrawPending = false;
};
