#pragma once

#include "EnergyChartGeometry.h"
#include "energyData.h"
#include "touchRecord.h"

#include "kit/View.h"

#include <QStringList>

#include <optional>
#include <vector>

class CmdDelegate;
class ImageView;
class Label;

// The energy curve of one period. It strokes the points up to the last one that carries a
// value (an end marker stands there) and, unless created with "notouch", lets one or two
// fingers place markers: a vertical line through the finger with a dot on the curve and a
// value box above the chart; with two fingers one box shows the total between them and the
// stretch between the fingers turns orange. It posts kDayHidden when fingers come down,
// kDayShow when the last marker goes and kShowTemper (with the box text as kShowDataKey)
// whenever a box gets its text.
//
// The boxes stand 12 points above the chart, so the view reaches that far above its frame.
class energyCurveView : public View {
    Q_OBJECT
public:
    static constexpr const char* kDayHidden = "EnergyDayHidden";
    static constexpr const char* kDayShow = "EnergyDayShow";
    static constexpr const char* kShowTemper = "rightShowTemper";
    static constexpr const char* kShowDataKey = "showdata";
    static constexpr const char* kNoTouch = "notouch";

    energyCurveView(const QRectF& frame, const QString& touchFlag, const QStringList& xs, const QStringList& ys,
                    int dataNum, QWidget* parent = nullptr);
    ~energyCurveView() override;

    void setEnergyAllDataArry(const energyData::Series& series) { m_series = series; }
    const energyData::Series& energyAllDataArry() const { return m_series; }
    void setShowEnergyType(int kind) { m_showEnergyType = kind; }
    int showEnergyType() const { return m_showEnergyType; }
    void setDelegate(CmdDelegate* delegate) { m_delegate = delegate; }

    // The labels under the markers, left to right; nothing without a marker.
    std::optional<QStringList> currentShowTime() const;
    // Forgets every finger and hides the markers and the total box, without a notification.
    void RotationhiddenTouchView();
    // The curve's y at x over all points.
    double touchHeight(double x) const;

    QString touchShowData() const { return m_touchShowData; }
    const QStringList& LineArray() const { return m_xTexts; }
    const QStringList& HeightArray() const { return m_yTexts; }
    const std::vector<touchRecord>& touches() const { return m_arrayTouch; }
    int drawnPointCount() const { return m_drawnPoints; }

    void setFrame(const QRectF& frame) override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Marker;
    struct Finger {
        int id;
        QPointF point;  // in the curve's coordinates
    };

    void buildSubviews();
    void touchesBegan(const std::vector<Finger>& fingers);
    void touchesMoved(const std::vector<Finger>& fingers);
    void touchesEnded(const std::vector<Finger>& fingers);
    void placeMarker(int which, double x);
    void setAllTouchText();
    void tapMoreClearView();
    void hideAll();
    void post(const char* name, const QString& text = {});
    double touchHeightForDataImg(double x) const;
    bool touchEnabled() const { return m_touchFlags != kNoTouch; }
    touchRecord* recordOf(int id);

    QString m_touchFlags;
    QStringList m_xTexts;
    QStringList m_yTexts;
    EnergyChartGeometry::Curve m_curve;
    energyData::Series m_series;
    int m_showEnergyType = 0;
    CmdDelegate* m_delegate = nullptr;
    std::vector<touchRecord> m_arrayTouch;
    QString m_touchShowData;
    std::optional<EnergyChartGeometry::EndPoint> m_end;
    int m_drawnPoints = 1;
    Marker* m_markers[2] = {nullptr, nullptr};
    View* m_rail = nullptr;
    View* m_totalBox = nullptr;
    Label* m_totalLabel = nullptr;
    View* m_endMarker = nullptr;
    bool m_mouseDown = false;
    bool m_applyingOverflow = false;
};
