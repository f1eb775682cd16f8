#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>

// Queued calls delivered on the main thread, counted as they come: the main queue's tasks (and
// the media library's own, while a clip plays).
class QueuedCallCounter : public QObject {
public:
    QueuedCallCounter() { qApp->installEventFilter(this); }
    ~QueuedCallCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::MetaCall;
        return false;
    }
};
