#pragma once

#include "sleepData.h"

#include "kit/View.h"

#include <QPolygonF>
#include <QString>

#include <string>
#include <vector>

class Button;
class Label;

// One sleep curve drawn large from its slot records: a blue line through the points and a
// touchable point on every slot that holds one. Touching a point shows a bubble with its
// temperature and time. In the edit mode a point follows the finger up and down, and the
// temperature it stands for (whole degrees, 16 at the bottom to 30 at the top) is written
// straight into the slot record, which the editor shares.
class sleepCurveView : public View {
    Q_OBJECT
public:
    static constexpr const char* kAllPointShow = "AllPointShow";
    static constexpr const char* kEdit = "Edit";
    static constexpr double kPointSize = 16;
    static constexpr double kBubbleWidth = 91;
    static constexpr double kBubbleHeight = 55;
    // The height the records' y values are made for, and the lowest a dragged point goes.
    static constexpr double kDrawHeight = 240;
    static constexpr double kLowestDragY = 245;
    static constexpr double kLineWidth = 3;

    sleepCurveView(const QRectF& frame, const sleepData::Records& records, const QString& btnType,
                   QWidget* parent = nullptr);

    QString btnTypes() const { return m_btnTypes; }
    void setBtnTypes(const QString& type);
    // Room on the left before the first point, so that its handle is drawn whole; every point
    // and the line move right by it.
    void setLead(double lead);
    const sleepData::Records& sleepTimePointDataAy() const { return m_records; }
    const sleepData::Texts& timeAllPointArray() const { return m_timeAllPointArray; }

    // New records: every point moves to the y of its temperature, and the view redraws.
    void SleepCurve_editPoint(const sleepData::Records& records);
    void hiddenSHowDetailView();
    void detailViewShow(int index);

    // Temperature text to y in a view of height h: h * (30 - t) / 14, written "%f".
    static std::string changeNewPointToHeight(double height, const std::string& temperature);
    // y text to the temperature it stands for in this view, "%.2f".
    std::string changePHeight(const std::string& y) const;
    // A two-decimal temperature rounded to whole degrees by its first decimal digit.
    static std::string changeSleepDataBack(const std::string& temperature);
    // Moves the point to the y and writes the record.
    void buttonTouch(Button* button, double y);

    // The point of slot i (a hidden one for an empty slot), or nullptr.
    Button* pointButton(int index) const;
    View* ShowDetailView() const { return m_detailView; }
    Label* ShowDetailDu() const { return m_detailTemperature; }
    Label* ShowDetailTimePoint() const { return m_detailTime; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    void dragBegan(Button* button);
    void dragDown(Button* button);
    void dragMoving(Button* button);
    void dragEnded(Button* button);
    void makeBubble();
    void makePoints();
    void placePoint(Button* button, const sleepData& record, double yOffset);
    QPolygonF shownPart(const QPolygonF& line, const QPainter& painter) const;

    QString m_btnTypes;
    double m_lead = 0;
    sleepData::Records m_records;
    sleepData::Texts m_timeAllPointArray;
    View* m_detailView = nullptr;
    Label* m_detailTemperature = nullptr;
    Label* m_detailTime = nullptr;
    std::vector<Button*> m_points;
};
