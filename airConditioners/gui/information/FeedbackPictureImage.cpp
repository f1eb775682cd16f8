/*
 * Gives a view something to draw straight away for a conversation picture. A picked image is
 * scaled on the spot; an address becomes a cache file name, which is looked up in memory and, on a
 * miss, read in the background while the placeholder is returned. When a read ends, its result
 * enters the memory cache before the waiting views are called, so their next imageOf call can find
 * it. Both tables are shared by all callers and have no lock, so they must stay on one thread.
 */
#include "FeedbackPictureImage.h"

#include "LocalManager.h"
#include "PictureName.h"

#include "shell/PictureLoader.h"

#include <QCache>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <vector>

namespace {

// Thumbnails and pages of cached pictures, so that a reload of a long conversation reads no
// file twice. Cost in kilobytes of pixels.
constexpr int kMemoryCacheKiB = 64 * 1024;

// A picture read from its file; a null pixmap for a file that is no picture, so that it is not
// read again until the file changes.
struct Cached {
    QPixmap pixmap;
    // Time and size of the file as they were when the read began; imageOf compares them with the
    // file to spot a change.
    QDateTime modified;
    qint64 size = 0;
};

QCache<QString, Cached>& memory()
{
    static QCache<QString, Cached> cache(kMemoryCacheKiB);
    return cache;
}

struct Waiting {
    // With a null or destroyed requester, ready is not called.
    QPointer<QObject> requester;
    std::function<void()> ready;
};

// Reads in flight, by memory key, with the views waiting for them.
QHash<QString, std::vector<Waiting>>& reading()
{
    static QHash<QString, std::vector<Waiting>> inFlight;
    return inFlight;
}

void readInBackground(const QString& key, const QFileInfo& file, int maxSide, QObject* requester, std::function<void()> ready)
{
    auto& inFlight = reading();
    // Taken before the key is inserted below, or every read would look as if it were already
    // running. Later callers only join the waiting list.
    const bool started = inFlight.contains(key);
    if (ready)
        inFlight[key].push_back({requester, std::move(ready)});
    else
        inFlight[key];
    if (started)
        return;
    // Noted before the read, so a file replaced meanwhile no longer matches its entry and is read
    // again.
    const QDateTime modified = file.lastModified();
    const qint64 size = file.size();
    PictureLoader::loadFile(
        file.filePath(),
        [key, modified, size](const PictureLoader::Result& result) {
            auto* entry = new Cached{result.ok() ? QPixmap::fromImage(result.image) : QPixmap(), modified, size};
            const QPixmap& pixmap = entry->pixmap;
            // Four bytes a pixel: 1136 by 640 costs 2840, so about 23 such pictures fit. A null
            // pixmap costs 1. The cache owns the entry from here and may delete it.
            memory().insert(key, entry, std::max<qsizetype>(1, qsizetype(pixmap.width()) * pixmap.height() * 4 / 1024));
            // Taken out before the calls, since a view may ask again at once and change the table.
            const std::vector<Waiting> waiting = reading().take(key);
            for (const Waiting& view : waiting)
                if (view.requester)
                    view.ready();
        },
        maxSide > 0 ? maxSide : kFeedbackPictureShownSide);
}

QPixmap scaledDown(const QImage& image, int maxSide)
{
    // Shrinks but does not enlarge: with maxSide 100, 2000 by 1000 becomes 100 by 50, and 80 by 60
    // stays.
    if (maxSide > 0 && (image.width() > maxSide || image.height() > maxSide))
        return QPixmap::fromImage(image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return QPixmap::fromImage(image);
}

}  // namespace

Image FeedbackPictureImage::imageOf(const FeedbackPicture& picture, int maxSide, QObject* requester,
                                    std::function<void()> ready)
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
    // The size is part of the key, so a thumbnail and a full page of one file are separate
    // entries.
    const QString key = QString::fromStdString(*fileName) + "@" + QString::number(maxSide);
    if (const Cached* found = memory().object(key);
        found && found->modified == file.lastModified() && found->size == file.size())
        return found->pixmap.isNull() ? Image::named(kPlaceholder) : Image(found->pixmap, QString::fromStdString(*name));
    readInBackground(key, file, maxSide, requester, std::move(ready));
    return Image::named(kPlaceholder);
}
