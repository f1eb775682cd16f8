/*
 * Builds a live camera picture from Qt Multimedia objects and hands back a function that takes a
 * still. Both functions have C linkage and default visibility, so they can be looked up by their
 * plain names. Frames travel from the capture object to the callback given at creation, which must
 * not be empty.
 */
#include "CameraViewfinder.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoWidget>

extern "C" __attribute__((visibility("default"))) bool norvo_air_has_camera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

extern "C" __attribute__((visibility("default"))) QWidget* norvo_air_make_camera_viewfinder(
    QWidget* parent, CameraViewfinder::Captured captured, CameraViewfinder::Take* take)
{
    const auto inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty() || !take)
        return nullptr;
    auto* viewfinder = new QVideoWidget(parent);
    viewfinder->setObjectName("cameraViewfinder");
    // Camera, capture and session are children of the viewfinder, so deleting that one widget
    // takes them all down.
    auto* camera = new QCamera(inputs.front(), viewfinder);
    auto* capture = new QImageCapture(viewfinder);
    auto* session = new QMediaCaptureSession(viewfinder);
    session->setCamera(camera);
    session->setImageCapture(capture);
    session->setVideoOutput(viewfinder);
    QObject::connect(capture, &QImageCapture::imageCaptured, viewfinder,
                     [captured](int, const QImage& frame) { captured(frame); });
    // The window may keep its Take after the viewfinder went.
    *take = [guard = QPointer<QImageCapture>(capture)] {
        if (guard)
            guard->capture();
    };
    camera->start();
    return viewfinder;
}
