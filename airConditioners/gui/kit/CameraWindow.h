#pragma once

#include "View.h"

#include <QPointer>

#include <functional>

class Button;

// The camera picker's capture window: the camera's live picture above a dark bar with Cancel
// and Take, whose titles come from the app's string tables. A window of its own over the
// phone's, as the picture file dialog is; the live picture itself comes from the media library
// (CameraViewfinder) or, in tests, from a stand-in camera.
class CameraWindow : public View {
    Q_OBJECT
public:
    // The string keys of the buttons' titles.
    static constexpr const char* kTakeKey = "cameraTake";
    static constexpr const char* kCancelKey = "cancel";

    // Laid over the phone's window (or alone, without one); cancelled runs on Cancel.
    CameraWindow(QWidget* phone, std::function<void()> cancelled);
    ~CameraWindow() override;

    // Puts the camera's live picture above the bar; Take then calls take.
    void setViewfinder(QWidget* viewfinder, std::function<void()> take);
    QWidget* viewfinder() const { return m_viewfinder; }
    Button* takeButton() const { return m_takeButton; }
    Button* cancelButton() const { return m_cancelButton; }

    void layoutSubviews() override;

private:
    QPointer<QWidget> m_viewfinder;
    View* m_bar = nullptr;
    Button* m_takeButton = nullptr;
    Button* m_cancelButton = nullptr;
    std::function<void()> m_take;
};
