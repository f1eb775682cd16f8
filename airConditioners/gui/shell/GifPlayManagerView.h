#pragma once

#include "kit/View.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <chrono>

class Timer;

// Shows the frames of a GIF file one per tick of a repeating timer; it stops on the last
// frame or loops. With several files, the first plays once and the second loops. A file
// that cannot be read or has no frames shows nothing and starts no timer.
class GifPlayManagerView : public View {
    Q_OBJECT
public:
    // The one-file form.
    GifPlayManagerView(const QRectF& frame, const QString& filePath, bool needStop, double playRate,
                       QWidget* parent = nullptr);
    // The several-files form.
    GifPlayManagerView(const QRectF& frame, const QStringList& filePaths, bool needStop, double playRate,
                       QWidget* parent = nullptr);
    ~GifPlayManagerView() override;

    // One tick: the next frame.
    void play();
    // Stops the timer, then leaves the superview.
    void removeFromSuperview();

    // Light drawings made on a black ground that a GIF cannot keep clear (the temperature
    // digits): black shows what lies beneath, grey shows as white that much see-through, and
    // the dots into which the GIF's few colours break a grey are evened out.
    void setBlackIsClear();

    unsigned count() const { return unsigned(m_frames.size()); }
    unsigned index() const { return m_index; }
    bool isTicking() const;
    const QImage& currentImage() const { return m_current; }

protected:
    void drawRect(QPainter& painter, const QRectF& rect) override;

private:
    void start(const QString& firstPath, double playRate);
    void openGif(const QString& path);
    void stopTimer();
    static QImage withBlackClear(const QImage& frame);

    unsigned m_cycleGifCount = 0;
    QStringList m_gifArry;
    bool m_needStop;
    bool m_blackIsClear = false;
    QList<QImage> m_frames;
    unsigned m_index = 0;
    QImage m_current;
    QPointer<Timer> m_timer;
};
