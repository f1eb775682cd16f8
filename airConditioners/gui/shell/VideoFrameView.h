#pragma once

#include "FramePacer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegion>
#include <QVideoFrame>
#include <QWidget>

// Shows video frames in a plain widget: each new frame becomes a picture that is painted
// filling the widget (cut at the sides rather than framed by bars). It makes no native window
// surface, so it stacks with the screen's other widgets like any of them and lets every touch
// through to what lies beneath. A frame covers the whole widget, so the page under it is not
// painted again for each frame.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    // The widget's property that counts the frames shown.
    static constexpr const char* kFramesShownProperty = "framesShown";
    // Set by the player that feeds it: the media players it has made, and whether its clip runs.
    static constexpr const char* kPlayersMadeProperty = "clipPlayersMade";
    static constexpr const char* kRunningProperty = "clipRunning";

    explicit VideoFrameView(QWidget* parent = nullptr);

    // The mode clips are slow colour drifts: at most this many of their frames a second are
    // painted, which look the same as more of them at a fraction of the cost (each frame
    // repaints what lies over the clip). The clips are made at this rate, so each of their
    // frames is painted.
    static constexpr int kMaxFramesPerSecond = 6;
    // How early a frame may come and still be painted: frames of a clip made at the cap's rate
    // reach the view a little unevenly, and none of them is to be lost for coming early.
    static constexpr double kEarlyFrameMs = 1000.0 / kMaxFramesPerSecond / 4;

    // Keeps the frame to paint next; a hidden view keeps none.
    void showFrame(const QVideoFrame& frame);
    const QImage& currentImage() const { return m_image; }
    // Frames painted so far.
    long long frameCount() const { return m_frames; }

    // The part of the widget that shows: its area less what opaque widgets stacked above it
    // hide (those that paint every point of theirs, Qt::WA_OpaquePaintEvent), in its own
    // coordinates.
    QRegion shownRegion() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoFrame m_frame;
    bool m_frameConverted = true;
    QImage m_image;
    long long m_frames = 0;
    QElapsedTimer m_clock;
    FramePacer m_pacer{kMaxFramesPerSecond, kEarlyFrameMs};
};
