/*
 * Lets the user pick a picture file or take a photo, and hands the caller a path either way.
 * present() opens a file dialog or a camera window, and the ways out of both meet in finish(),
 * which hides the window, calls the caller back once and schedules the picker's deletion. The
 * camera is a pair of replaceable functions, by default looked up by symbol in the media library.
 * A picker serves one present(), as its finished flag is not reset.
 */
#include "ImagePickerController.h"

#include "CameraWindow.h"
#include "MediaLibrary.h"

#include "util/LocalizedStrings.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWidget>

namespace {
// The QPointer clears itself when the picker is deleted, so current() then gives null; a newer
// present() simply takes the place over.
QPointer<ImagePickerController>& currentPicker()
{
    static QPointer<ImagePickerController> picker;
    return picker;
}

ImagePickerController::Camera mediaLibraryCamera()
{
    ImagePickerController::Camera camera;
    camera.isAvailable = [] {
        // Looked up at each call, and a symbol that is not found counts as no camera. The cast is
        // unchecked: the exported function must match the HasCamera type exactly.
        const auto hasCamera =
            reinterpret_cast<CameraViewfinder::HasCamera>(MediaLibrary::resolve(CameraViewfinder::kHasCameraSymbol));
        return hasCamera && hasCamera();
    };
    camera.makeViewfinder = [](QWidget* parent, CameraViewfinder::Captured captured, CameraViewfinder::Take* take) {
        const auto make = reinterpret_cast<CameraViewfinder::Make>(MediaLibrary::resolve(CameraViewfinder::kMakeSymbol));
        return make ? make(parent, std::move(captured), take) : nullptr;
    };
    return camera;
}

ImagePickerController::Camera& installedCamera()
{
    static ImagePickerController::Camera camera = mediaLibraryCamera();
    return camera;
}
}  // namespace

ImagePickerController::ImagePickerController(SourceType source, QObject* parent) : QObject(parent), m_source(source) {}

ImagePickerController::~ImagePickerController()
{
    // Both pointers are already null if a parent window deleted its child first, and deleting null
    // does nothing.
    delete m_dialog.data();
    delete m_camera.data();
}

bool ImagePickerController::isSourceTypeAvailable(SourceType source)
{
    if (source == SourceType::Camera) {
        const Camera& camera = installedCamera();
        return camera.isAvailable && camera.isAvailable();
    }
    return true;
}

void ImagePickerController::setCamera(Camera camera)
{
    // The || binds tighter than the ?:, so one filled part is enough to keep the given camera.
    // With only isAvailable set, presentCamera() finds no viewfinder and finishes with an empty
    // path.
    installedCamera() = camera.isAvailable || camera.makeViewfinder ? std::move(camera) : mediaLibraryCamera();
}

QString ImagePickerController::nameFilter()
{
    // The kind's name in the interface's language; the patterns are the same in every one.
    return QString::fromStdString(LocalizedStrings::text("picturesFilter")) + " (*.jpg *.jpeg *.png *.gif *.bmp)";
}

ImagePickerController* ImagePickerController::current()
{
    return currentPicker();
}

// When the camera gives no viewfinder, done runs before this call returns.
void ImagePickerController::present(QWidget* over, Done done)
{
    m_done = std::move(done);
    currentPicker() = this;
    if (m_source == SourceType::Camera) {
        presentCamera(over);
        return;
    }
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!QDir(pictures).exists())
        pictures = QDir::homePath();
    auto* dialog = new QFileDialog(over ? over->window() : nullptr, QString(), pictures, nameFilter());
    dialog->setObjectName("imagePickerDialog");
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog, so that it behaves alike everywhere and tests can answer it.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { finish(path); });
    connect(dialog, &QDialog::rejected, this, [this] { finish({}); });
    m_dialog = dialog;
    if (over)
        fitToPhone(dialog, over->window());
    dialog->open();
}

void ImagePickerController::fitToPhone(QFileDialog* dialog, const QWidget* phone)
{
    // The picker fills the app's window: the dialog takes the window's place and size,
    // without the desktop's side bar of places, whose room the list of pictures needs, and
    // without the buttons that make folders or switch the list's look, which a picker has not.
    for (const char* desktopOnly : {"sidebar", "newFolderButton", "listModeButton", "detailModeButton"})
        if (QWidget* part = dialog->findChild<QWidget*>(desktopOnly))
            part->hide();
    dialog->setViewMode(QFileDialog::List);
    // Any minimum size would keep the dialog from shrinking to a narrow phone window.
    dialog->setMinimumSize(0, 0);
    // The dialog is a window of its own, so its place is given in screen coordinates.
    dialog->setGeometry(QRect(phone->mapToGlobal(QPoint(0, 0)), phone->size()));
}

void ImagePickerController::presentCamera(QWidget* over)
{
    // The callbacks live in the window and the viewfinder and may run after the picker is gone;
    // the guarded pointer lets them notice.
    QPointer<ImagePickerController> self(this);
    auto* window = new CameraWindow(over ? over->window() : nullptr, [self] {
        if (self)
            self->finish({});
    });
    const auto captured = [self](const QImage& frame) {
        if (!self)
            return;
        // The frame goes through the same door as a picked file: a private temporary file.
        QTemporaryFile file(QDir::tempPath() + "/norvo-air-capture-XXXXXX.jpg");
        // The file has to stay on disk when this local object goes, because the caller receives
        // nothing but its path.
        file.setAutoRemove(false);
        if (!file.open() || !frame.save(&file, "JPEG", 90)) {
            self->finish({});
            return;
        }
        self->finish(file.fileName());
    };
    const Camera& camera = installedCamera();
    // Filled in by makeViewfinder and then handed to the window, which needs it to take a picture.
    CameraViewfinder::Take take;
    QWidget* viewfinder = camera.makeViewfinder ? camera.makeViewfinder(window, captured, &take) : nullptr;
    if (!viewfinder) {
        // The window was not shown and m_camera is not set yet, so it is deleted here and finish()
        // has nothing to hide.
        delete window;
        finish({});
        return;
    }
    window->setViewfinder(viewfinder, std::move(take));
    m_camera = window;
    window->show();
}

void ImagePickerController::finish(const QString& path)
{
    // Hiding a window or a late callback may lead here again; the first result stands.
    if (m_finished)
        return;
    m_finished = true;
    if (m_dialog)
        m_dialog->hide();
    if (m_camera)
        m_camera->hide();
    // Moved to a local, so whatever the callback captured is released when this call ends.
    const Done done = std::move(m_done);
    if (done)
        done(this, path);
    // finish() can run inside a signal of the dialog, which the destructor deletes, so the
    // deletion waits for the event loop.
    deleteLater();
}
