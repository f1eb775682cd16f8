#pragma once

#include "kit/AlertView.h"

#include <QPointer>

#include "kit/Label.h"
#include "kit/ProgressView.h"

// A platform alert with a progress bar under its message; no screen makes one.
class MProgressAlertView : public AlertView {
    Q_OBJECT
public:
    MProgressAlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
                       const QString& cancelButtonTitle, const QStringList& otherButtonTitles = {});

    void show() override;
    void setProgress(double progress);
    double getProgress() const { return m_progress; }
    void stepProgress(double step);
    QString progressText() const { return m_progressText; }
    ProgressView* progressView() const { return m_progressView; }
    Label* progressLabel() const { return m_progressLabel; }
    // Places the bar and the label on the line above the alert's buttons.
    void layoutSubviews();

private:
    static QString roomForBar(const QString& message, bool hasButtons);

    double m_progress = 0;
    QString m_progressText;
    QPointer<ProgressView> m_progressView;
    QPointer<Label> m_progressLabel;
};
