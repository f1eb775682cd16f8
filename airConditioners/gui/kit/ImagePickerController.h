#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QFileDialog>

#include "CameraViewfinder.h"
#include "CameraWindow.h"

class QWidget;

// The platform's image picker on a desktop: the photo library is a file dialog over picture
// files, the camera a capture window over the phone's (CameraWindow) around the live picture
// of Qt Multimedia, offered only where it finds a camera. The picker hands over the chosen file's path, or the captured frame saved to a
// temporary file, and reads nothing itself: pictures from outside are decoded by the caller
// through the app's safe picture loader. Nothing blocks: tests find the dialog with
// fileDialog() and answer it as a user does.
class ImagePickerController : public QObject {
    Q_OBJECT
public:
    enum class SourceType { PhotoLibrary, Camera };
    // The picked file, or nothing when the user cancelled.
    using Done = std::function<void(ImagePickerController*, const QString& path)>;
    // The camera pictures are taken with: the media library's first camera, or a stand-in
    // camera that a test installs. Either part may be empty: no camera is offered then.
    struct Camera {
        std::function<bool()> isAvailable;
        // The camera's live picture inside the parent, with what takes a picture in *take (the
        // frame then goes to captured); nullptr when the camera cannot be opened.
        std::function<QWidget*(QWidget* parent, CameraViewfinder::Captured captured, CameraViewfinder::Take* take)>
            makeViewfinder;
    };

    explicit ImagePickerController(SourceType source, QObject* parent = nullptr);
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(SourceType source);
    SourceType sourceType() const { return m_source; }
    void setAllowsEditing(bool allows) { m_allowsEditing = allows; }
    bool allowsEditing() const { return m_allowsEditing; }

    // Opens the dialog over the window of the view; done runs once, then the picker is freed.
    void present(QWidget* over, Done done);
    QFileDialog* fileDialog() const { return m_dialog; }
    // The picture files the library offers.
    static QString nameFilter();

    static ImagePickerController* current();
    // The camera's capture window while the camera picker shows it.
    CameraWindow* cameraWindow() const { return m_camera; }
    // Replaces the media library's camera; an empty camera (both parts empty) puts it back.
    static void setCamera(Camera camera);

private:
    void finish(const QString& path);
    void presentCamera(QWidget* over);
    static void fitToPhone(QFileDialog* dialog, const QWidget* phone);

    SourceType m_source;
    bool m_allowsEditing = false;
    Done m_done;
    QPointer<QFileDialog> m_dialog;
    QPointer<CameraWindow> m_camera;
    bool m_finished = false;
};
