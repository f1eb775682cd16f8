#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// The app's interface files: each name stands for a maker, registered by the view it builds,
// that makes the view and ties it to its owner as loading a file of that name would. The
// makers run on the main thread.
class VLKXibViewUtils {
public:
    using Maker = std::function<QWidget*(QObject* owner)>;

    VLKXibViewUtils() = delete;

    // A later maker of the same name replaces the earlier one.
    static void registerInterface(const QString& name, Maker maker);
    // The view the named interface makes for the owner; null when no interface has that name
    // or it makes no view.
    static QWidget* loadViewFromXibNamed(const QString& name, QObject* owner);
    // The same without an owner, as the class it is asked for (null when it is another).
    template <typename T>
    static T* loadViewFromXibNamed(const QString& name)
    {
        QWidget* view = loadViewFromXibNamed(name, nullptr);
        auto* typed = qobject_cast<T*>(view);
        if (view && !typed)
            discard(view);
        return typed;
    }

private:
    static void discard(QWidget* view);
};
