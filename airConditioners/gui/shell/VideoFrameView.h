#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

// Shows the frames of a video sink in a plain widget: each new frame becomes a picture that is
// painted filling the widget (cut at the sides rather than framed by bars). It makes no native
// window surface, so it stacks with the screen's other widgets like any of them and lets every
// touch through to what lies beneath.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    // The widget's property that counts the frames shown.
    static constexpr const char* kFramesShownProperty = "framesShown";

    explicit VideoFrameView(QWidget* parent = nullptr);

    QVideoSink* videoSink() const { return m_sink; }
    const QImage& currentImage() const { return m_image; }
    // Frames painted so far.
    long long frameCount() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoSink* m_sink;
    QVideoFrame m_frame;
    bool m_frameConverted = true;
    QImage m_image;
    long long m_frames = 0;
};
