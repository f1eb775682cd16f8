#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include <chrono>

class QVariantAnimation;
class QWidget;
class View;

// A short transition over a view: the view's new look slides in from the right edge over
// its old look, easing in and out. Made before the change (it takes a picture of the view as
// it is), committed after it. While it runs a layer of two pictures covers the view and takes
// its touches; when it has ended the layer goes and the view shows itself again.
class SlideInTransition : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{800};

    explicit SlideInTransition(QWidget* view);
    ~SlideInTransition() override;

    // Starts the slide; the transition frees itself when it has ended.
    void commit(std::chrono::milliseconds duration = kDefaultDuration);
    // The layer on the view while a transition runs, else nullptr.
    static View* runningLayerOn(const QWidget* view);

private:
    QPointer<QWidget> m_view;
    QPixmap m_before;
    QPointer<View> m_layer;
    QVariantAnimation* m_slide = nullptr;
};
