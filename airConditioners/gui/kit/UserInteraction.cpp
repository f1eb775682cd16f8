/*
 * Counts nested requests to ignore user input and swallows that input through an event filter on
 * the application object. Once the application exists, a begin call installs the filter, which
 * stays and checks the counter for each event. Paint, timer and other events pass, so animations
 * keep running meanwhile.
 */
#include "UserInteraction.h"

#include <QCoreApplication>
#include <QEvent>

namespace {
int g_ignoring = 0;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

// Sees every event before its receiver, the window-system windows included, so input is
// dropped before Qt turns it into widget events.
class InputDropper : public QObject {
public:
    static void ensureInstalled()
    {
        static InputDropper* instance = nullptr;
        if (!instance && QCoreApplication::instance()) {
            instance = new InputDropper(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(instance);
        }
    }

protected:
    using QObject::QObject;

    bool eventFilter(QObject*, QEvent* event) override { return g_ignoring > 0 && isUserInput(event->type()); }
};
}  // namespace

void UserInteraction::beginIgnoringEvents()
{
    InputDropper::ensureInstalled();
    ++g_ignoring;
}

void UserInteraction::endIgnoringEvents()
{
    // An unmatched end leaves the count at 0, so it cannot cancel a later begin. After two begins
    // and one end, input is still dropped.
    if (g_ignoring > 0)
        --g_ignoring;
}

bool UserInteraction::isIgnoringEvents()
{
    return g_ignoring > 0;
}
