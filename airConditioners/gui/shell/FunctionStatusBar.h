#pragma once

#include "kit/View.h"

#include <QList>
#include <QPointer>

// A strip of small status icons, 26 points each and 4 apart, centred as a group.
class FunctionStatusBar : public View {
    Q_OBJECT
public:
    static constexpr double kIconSize = 26;
    static constexpr double kIconPitch = 30;

    explicit FunctionStatusBar(const QRectF& frame, QWidget* parent = nullptr);

    QList<QWidget*> icons() const;
    // The bar takes the views; icons that are not in the new list are freed.
    void setIcons(const QList<QWidget*>& icons);
    void layoutSubviews() override;

private:
    QList<QPointer<QWidget>> m_icons;
};
