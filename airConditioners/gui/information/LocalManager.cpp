/*
 * Keeps pictures as files in one folder and reads them back, and also scales pictures and paints
 * the app's windows into one. Two namings lead to the folder: the cache calls go through
 * fileNameOfKey, which rewrites the key, while the JPEG store calls go through loadImagePath,
 * which appends ".jpg". Both pass isPlainFileName before a path is joined. Writes meet in
 * writeEncoded and reads in PictureLoader. No picture stays in memory between calls, so a read
 * sees whatever the file holds at that moment.
 */
#include "LocalManager.h"

#include "shell/PictureLoader.h"

#include "util/AppPaths.h"
#include "util/Log.h"
#include "util/UserDefaults.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kScheme = "http://";
constexpr std::size_t kSchemeLength = 7;
constexpr const char* kSlashStandIn = "~###~";
// The longest file name the usual Linux file systems take.
constexpr std::size_t kMaxFileNameBytes = 255;

bool startsWithSchemeIgnoringCase(const std::string& key)
{
    // A key that is the bare scheme does not count as having one. It is kept whole and becomes
    // "http:~###~~###~" instead of an empty name.
    if (key.size() <= kSchemeLength)
        return false;
    // kScheme is lower case already, so only the key's side is folded. The cast matters because
    // std::tolower is undefined for a negative char.
    for (std::size_t i = 0; i < kSchemeLength; ++i)
        if (std::tolower(static_cast<unsigned char>(key[i])) != kScheme[i])
            return false;
    return true;
}

bool writeEncoded(const QString& path, const QImage& image, const char* format, int quality)
{
    // The picture is encoded into memory first, so one that fails to encode never touches the file
    // already at the path.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, format, quality))
        return false;
    return AppPaths::writeFileAtomically(path.toStdString(), bytes.toStdString());
}

}  // namespace

LocalManager& LocalManager::sharedManager()
{
    static LocalManager instance;  // thread-safe creation
    return instance;
}

bool LocalManager::isPlainFileName(const std::string& name)
{
    // The length is counted in bytes, not characters: 255 bytes pass and 256 do not, and a
    // non-ASCII letter takes several in UTF-8.
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
           name.find('/') == std::string::npos && name.size() <= kMaxFileNameBytes;
}

std::optional<std::string> LocalManager::fileNameOfKey(const std::string& key)
{
    std::string name = startsWithSchemeIgnoringCase(key) ? key.substr(kSchemeLength) : key;
    std::string replaced;
    replaced.reserve(name.size());
    for (char c : name) {
        if (c == '/')
            replaced += kSlashStandIn;
        else
            replaced += c;
    }
    if (!isPlainFileName(replaced))
        return std::nullopt;
    return replaced;
}

QString LocalManager::folder()
{
    return QString::fromStdString(AppPaths::dataDirectory());
}

bool LocalManager::saveImageToLocal(const std::string& key, const QImage& image)
{
    const auto name = fileNameOfKey(key);
    if (!name || image.isNull()) {
        // An empty key and a null picture fail quietly; only a key with content that cannot become
        // a file name is logged.
        if (!name && !key.empty())
            Log::warn("LocalManager: a picture key that names no plain file is refused");
        return false;
    }
    QString lower = QString::fromStdString(*name).toLower();
    // "png" counts anywhere in the name, not just as its ending. Quality -1 leaves the PNG writer
    // at Qt's default.
    const bool png = lower.contains("png");
    const QString path = QDir(folder()).filePath(QString::fromStdString(*name));
    return writeEncoded(path, image, png ? "PNG" : "JPEG", png ? -1 : kCacheJpegQuality);
}

QImage LocalManager::getImageFromLocal(const std::string& key) const
{
    const auto name = fileNameOfKey(key);
    if (!name)
        return {};
    return PictureLoader::decodeFile(QDir(folder()).filePath(QString::fromStdString(*name))).image;
}

bool LocalManager::hasImageForKey(const std::string& key) const
{
    const auto name = fileNameOfKey(key);
    return name && PictureLoader::isPictureFile(QDir(folder()).filePath(QString::fromStdString(*name)));
}

void LocalManager::saveData(const std::string& value, const std::string& key)
{
    UserDefaults::standard().setString(key, value);
}

std::optional<std::string> LocalManager::getDataByKey(const std::string& key) const
{
    return UserDefaults::standard().string(key);
}

QString LocalManager::loadImagePath(const std::string& key) const
{
    const std::string name = key + ".jpg";
    // The suffix counts towards the length, so a key may have at most 251 bytes. Slashes are
    // refused here, not replaced as they are for the cache files.
    if (!isPlainFileName(name) || key.find('/') != std::string::npos)
        return {};
    return QDir(folder()).filePath(QString::fromStdString(name));
}

bool LocalManager::SaveImageToLocal(const QImage& image, const std::string& key)
{
    const QString path = loadImagePath(key);
    // An empty path is loadImagePath's sign of a refused key; a null picture is turned down by
    // writeEncoded.
    return !path.isEmpty() && writeEncoded(path, image, "JPEG", kStoreJpegQuality);
}

QImage LocalManager::loadImageFromLocal(const std::string& key) const
{
    const QString path = loadImagePath(key);
    return path.isEmpty() ? QImage() : PictureLoader::decodeFile(path).image;
}

QImage LocalManager::scalImage(const QImage& image, const QSize& targetSize)
{
    // Past this check neither of the divisions below can be by zero.
    if (image.isNull() || targetSize.isEmpty())
        return {};
    // The larger ratio leaves no gap, and what sticks out is cut. A 400x200 picture for a 100x100
    // target has ratios 0.25 and 0.5; at 0.5 it becomes 200x100 and is drawn from x = -50, losing
    // 50 on either side.
    const double factor = std::max(double(targetSize.width()) / image.width(), double(targetSize.height()) / image.height());
    const QSizeF scaled(image.width() * factor, image.height() * factor);
    QImage target(targetSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, which would show through the transparent parts of
    // the picture.
    target.fill(Qt::transparent);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF origin((targetSize.width() - scaled.width()) / 2, (targetSize.height() - scaled.height()) / 2);
    painter.drawImage(QRectF(origin, scaled), image);
    return target;
}

namespace {

// Windows kept above the others: pop-ups, tool tips and those asked to stay on top.
bool staysAbove(const QWindow* window)
{
    // type() gives only the window's kind, so the stay-on-top hint has to be tested separately
    // among the flags.
    const Qt::WindowType type = window->type();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
           || window->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// The app's top-level widget a window-system window shows; none for a window of no widget.
QWidget* widgetOf(const QWindow* window)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top;
    return nullptr;
}

}  // namespace

QImage LocalManager::screenshot() const
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    // The picture is sized in device pixels, so a 1920x1080 screen at ratio 2 gives 3840x2160.
    // Setting the ratio on it lets the painter work in the screen's logical units, and the window
    // positions below need no scaling.
    QImage picture((QSizeF(area.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::black);
    // The platform keeps the app's windows in the order they were made, the later over the
    // earlier; those kept on top come last.
    QWindowList windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible() || window->type() == Qt::Desktop)
            continue;
        if (window->screen() && window->screen() != screen)
            continue;
        windows << window;
    }
    // The partition must be stable: the order within each group is the stacking order, and later
    // windows are painted over earlier ones.
    std::stable_partition(windows.begin(), windows.end(), [](const QWindow* window) { return !staysAbove(window); });
    // Each window draws itself into the picture: the screen's own pixels would show whatever
    // another program lays over the app (and nothing at all where the compositor keeps them).
    QPainter painter(&picture);
    for (QWindow* window : windows) {
        QWidget* shown = widgetOf(window);
        if (!shown)
            continue;
        // Window positions are relative to the whole desktop, so the screen's origin is taken off:
        // a window at (2020, 100) on a screen that starts at (1920, 0) is drawn at (100, 100).
        shown->render(&painter, window->geometry().topLeft() - area.topLeft(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return picture;
}

