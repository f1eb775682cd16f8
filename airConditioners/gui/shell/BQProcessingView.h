#pragma once

#include "kit/View.h"

class Label;
class ProgressView;

// The progress view that the setup screens put under the message of a custom alert: a bar
// the screen advances, and a percentage label that follows every change but stays hidden.
class BQProcessingView : public View {
    Q_OBJECT
public:
    static constexpr QPointF kBarOrigin{55, 10};

    explicit BQProcessingView(const QRectF& frame, QWidget* parent = nullptr);

    ProgressView* progressView() const { return m_progressView; }
    Label* progressLabel() const { return m_progressLabel; }
    void setProgress(double progress);
    double getProgress() const;
    void stepProgress(double step);
    static bool CurrentVersionIsIOS7();
    // "%2.0f%%" of the progress times 100.
    static QString percentText(double progress);

private:
    void initProcessingView();

    ProgressView* m_progressView = nullptr;
    Label* m_progressLabel = nullptr;
};
