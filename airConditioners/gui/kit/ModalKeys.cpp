#include "ModalKeys.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

std::vector<QPointer<QWidget>>& stack()
{
    static std::vector<QPointer<QWidget>> modals;
    return modals;
}

// Installed on the application with the first modal view and kept (it is a type test for any
// other event). A key comes to its window first, then to the widget with the focus and, when
// that leaves it, to the widget's parents: it is taken at the window, once, so that a key whose
// handling brought an alert up is not handed on to that alert as well.
class KeyRouter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !receiver->isWindowType())
            return false;
        QWidget* modal = ModalKeys::top();
        if (!modal)
            return false;
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == modal || modal->isAncestorOf(focus)))
            return false;
        if (type == QEvent::KeyPress)
            QCoreApplication::sendEvent(modal, event);
        return true;
    }
};

QPointer<KeyRouter>& router()
{
    static QPointer<KeyRouter> installed;
    return installed;
}

}  // namespace

void ModalKeys::push(QWidget* modal)
{
    if (!modal || !QCoreApplication::instance())
        return;
    std::erase_if(stack(), [modal](const QPointer<QWidget>& shown) { return shown.isNull() || shown == modal; });
    stack().emplace_back(modal);
    if (!router()) {
        router() = new KeyRouter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(router());
    }
}

void ModalKeys::remove(QWidget* modal)
{
    std::erase_if(stack(), [modal](const QPointer<QWidget>& shown) { return shown.isNull() || shown == modal; });
}

QWidget* ModalKeys::top()
{
    for (auto it = stack().rbegin(); it != stack().rend(); ++it)
        if (*it && (*it)->isVisible())
            return it->data();
    return nullptr;
}
