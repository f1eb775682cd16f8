#include "ImagePickerController.h"

#include <QCamera>
#include <QDir>
#include <QFileDialog>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {
QPointer<ImagePickerController>& currentPicker()
{
    static QPointer<ImagePickerController> picker;
    return picker;
}
}  // namespace

ImagePickerController::ImagePickerController(SourceType source, QObject* parent) : QObject(parent), m_source(source) {}

ImagePickerController::~ImagePickerController()
{
    delete m_dialog.data();
    delete m_camera.data();
}

bool ImagePickerController::isSourceTypeAvailable(SourceType source)
{
    if (source == SourceType::Camera)
        return !QMediaDevices::videoInputs().isEmpty();
    return true;
}

QString ImagePickerController::nameFilter()
{
    return tr("Pictures (*.jpg *.jpeg *.png *.gif *.bmp)");
}

ImagePickerController* ImagePickerController::current()
{
    return currentPicker();
}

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
    dialog->open();
}

void ImagePickerController::presentCamera(QWidget* over)
{
    const auto inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty()) {
        finish({});
        return;
    }
    auto* window = new QWidget(over ? over->window() : nullptr, Qt::Dialog);
    window->setObjectName("cameraPicker");
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(window);
    auto* viewfinder = new QVideoWidget(window);
    auto* shutter = new QPushButton(tr("Take"), window);
    auto* cancel = new QPushButton(tr("Cancel"), window);
    layout->addWidget(viewfinder, 1);
    layout->addWidget(shutter);
    layout->addWidget(cancel);
    auto* camera = new QCamera(inputs.front(), window);
    auto* capture = new QImageCapture(window);
    auto* session = new QMediaCaptureSession(window);
    session->setCamera(camera);
    session->setImageCapture(capture);
    session->setVideoOutput(viewfinder);
    connect(shutter, &QPushButton::clicked, capture, [capture] { capture->capture(); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish({}); });
    connect(capture, &QImageCapture::imageCaptured, this, [this](int, const QImage& frame) {
        // The frame goes through the same door as a picked file: a private temporary file.
        QTemporaryFile file(QDir::tempPath() + "/norvo-air-capture-XXXXXX.jpg");
        file.setAutoRemove(false);
        if (!file.open() || !frame.save(&file, "JPEG", 90)) {
            finish({});
            return;
        }
        finish(file.fileName());
    });
    camera->start();
    m_camera = window;
    window->show();
}

void ImagePickerController::finish(const QString& path)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_dialog)
        m_dialog->hide();
    if (m_camera)
        m_camera->hide();
    const Done done = std::move(m_done);
    if (done)
        done(this, path);
    deleteLater();
}
