#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QSSynthesizer;
#include "kit/View.h"

class QSSynthesizerDelegate {
public:
    virtual ~QSSynthesizerDelegate() = default;
    // Speaking ended: spoken, cut off or failed.
    virtual void onSynthesizerEnd(QSSynthesizer* synthesizer) = 0;
};

// Speaks a text aloud, whatever the engine; a new text cuts off the one being spoken.
class QSSynthesizer : public QObject {
    Q_OBJECT
public:
    QSSynthesizer(QSSynthesizerDelegate* delegate, View* parentView);

    QSSynthesizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(QSSynthesizerDelegate* delegate) { m_delegate = delegate; }
    View* parentView() const { return m_parentView; }
    void setParentView(View* view) { m_parentView = view; }

    // The base does nothing.
    virtual void startTTSPlayWithString(const QString& text, bool isMaleVoice)
    {
        (void)text;
        (void)isMaleVoice;
    }

private:
    QSSynthesizerDelegate* m_delegate;
    QPointer<View> m_parentView;
};
