#include "CameraWindow.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

extern "C" __attribute__((visibility("default"))) bool norvo_air_has_camera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

// A window of the first camera, or nullptr when there is none.
extern "C" __attribute__((visibility("default"))) QWidget* norvo_air_make_camera_window(
    QWidget* parent, CameraWindow::Captured captured, CameraWindow::Cancelled cancelled)
{
    const auto inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty())
        return nullptr;
    auto* window = new QWidget(parent, Qt::Dialog);
    window->setObjectName("cameraPicker");
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    auto* viewfinder = new QVideoWidget(window);
    auto* shutter = new QPushButton(QObject::tr("Take"), window);
    auto* cancel = new QPushButton(QObject::tr("Cancel"), window);
    layout->addWidget(viewfinder, 1);
    layout->addWidget(shutter);
    layout->addWidget(cancel);
    auto* camera = new QCamera(inputs.front(), window);
    auto* capture = new QImageCapture(window);
    auto* session = new QMediaCaptureSession(window);
    session->setCamera(camera);
    session->setImageCapture(capture);
    session->setVideoOutput(viewfinder);
    QObject::connect(shutter, &QPushButton::clicked, capture, [capture] { capture->capture(); });
    QObject::connect(cancel, &QPushButton::clicked, window, [cancelled] { cancelled(); });
    QObject::connect(capture, &QImageCapture::imageCaptured, window,
                     [captured](int, const QImage& frame) { captured(frame); });
    camera->start();
    return window;
}
