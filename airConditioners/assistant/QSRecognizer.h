#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSRecognizer;
#include "kit/View.h"

// What a recognizer tells the assistant: at most one recognised text, then exactly one end.
class QSRecognizerDelegate {
public:
    virtual ~QSRecognizerDelegate() = default;
    virtual void onQSRecognizerEnd(QSRecognizer* recognizer) = 0;
    virtual void onQSRecognizer(QSRecognizer* recognizer, const QString& recognizedText) = 0;
};

// One spoken request to text, whatever the engine. Engines show their own views inside the
// parent view.
class QSRecognizer : public QObject {
    Q_OBJECT
public:
    QSRecognizer(QSRecognizerDelegate* delegate, View* parentView);

    QSRecognizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(QSRecognizerDelegate* delegate) { m_delegate = delegate; }
    View* parentView() const { return m_parentView; }
    void setParentView(View* view) { m_parentView = view; }

    // Starts one recognition; the base does nothing.
    virtual void startSpeak() {}

private:
    QSRecognizerDelegate* m_delegate;
    QPointer<View> m_parentView;
};
