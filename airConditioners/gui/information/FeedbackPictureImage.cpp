#include "FeedbackPictureImage.h"

#include "LocalManager.h"
#include "PictureName.h"

#include <QCache>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace {

// Thumbnails and pages of cached pictures, so that a reload of a long conversation reads no
// file twice. Cost in kilobytes of pixels.
constexpr int kMemoryCacheKiB = 64 * 1024;

struct Cached {
    QPixmap pixmap;
    QDateTime modified;
    qint64 size = 0;
};

QCache<QString, Cached>& memory()
{
    static QCache<QString, Cached> cache(kMemoryCacheKiB);
    return cache;
}

QPixmap scaledDown(const QImage& image, int maxSide)
{
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        return QPixmap::fromImage(image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return QPixmap::fromImage(image);
}

}  // namespace

Image FeedbackPictureImage::imageOf(const FeedbackPicture& picture, int maxSide)
{
    if (const auto* image = std::get_if<QImage>(&picture))
        return image->isNull() ? Image::named(kPlaceholder) : Image(scaledDown(*image, maxSide));
    const auto name = PictureName::ofAddress(std::get<std::string>(picture));
    if (!name)
        return Image::named(kPlaceholder);
    const auto fileName = LocalManager::fileNameOfKey(*name);
    if (!fileName)
        return Image::named(kPlaceholder);
    const QFileInfo file(QDir(LocalManager::folder()).filePath(QString::fromStdString(*fileName)));
    if (!file.exists())
        return Image::named(kPlaceholder);
    const QString key = QString::fromStdString(*fileName) + "@" + QString::number(maxSide);
    if (const Cached* found = memory().object(key);
        found && found->modified == file.lastModified() && found->size == file.size())
        return Image(found->pixmap, QString::fromStdString(*name));
    const QImage stored = LocalManager::sharedManager().getImageFromLocal(*name);
    if (stored.isNull())
        return Image::named(kPlaceholder);
    auto* entry = new Cached{scaledDown(stored, maxSide), file.lastModified(), file.size()};
    const QPixmap pixmap = entry->pixmap;
    memory().insert(key, entry, std::max<qsizetype>(1, qsizetype(pixmap.width()) * pixmap.height() * 4 / 1024));
    return Image(pixmap, QString::fromStdString(*name));
}
