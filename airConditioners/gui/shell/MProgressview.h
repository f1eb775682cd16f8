#pragma once

#include "kit/View.h"

class Label;
class ProgressView;

// A plain progress view with a bar and a label that are made but never added; no screen
// makes one.
class MProgressview : public View {
    Q_OBJECT
public:
    explicit MProgressview(const QRectF& frame, QWidget* parent = nullptr);
    ~MProgressview() override;

    void initProcessingView();
    ProgressView* progressView() const { return m_progressView; }
    Label* progressLabel() const { return m_progressLabel; }
    void setProgress(double progress);
    double getProgress() const;
    void stepProgress(double step);

private:
    ProgressView* m_progressView = nullptr;
    Label* m_progressLabel = nullptr;
};
