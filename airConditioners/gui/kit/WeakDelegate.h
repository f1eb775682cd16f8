#pragma once

#include <QObject>
#include <QPointer>

// A delegate held weakly, so a delegate never outlives its use: when the object behind the
// interface is a QObject that has gone, get() gives nullptr instead of a dangling pointer.
template <typename Interface>
class WeakDelegate {
public:
    WeakDelegate() = default;
    WeakDelegate(Interface* delegate) { set(delegate); }  // NOLINT: assigned like a pointer

    void set(Interface* delegate)
    {
        m_delegate = delegate;
        m_object = dynamic_cast<QObject*>(delegate);
        m_guarded = m_object != nullptr;
    }
    Interface* get() const { return m_guarded && !m_object ? nullptr : m_delegate; }
    Interface* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    Interface* m_delegate = nullptr;
    QPointer<QObject> m_object;
    bool m_guarded = false;
};
