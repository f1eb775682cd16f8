/*
 * Finds resource pictures by name, decodes them and shares the pixmaps through one cache keyed by
 * the name asked for. Decoding yields a QImage, which a worker may make; turning it into a QPixmap
 * and touching the cache belong to the main thread, as the cache has no lock. A preload therefore
 * goes from the caller to the worker and back through the main queue. Entries leave when
 * forgetUnused() finds the cache to be their last holder, or all at once through clearCache().
 */
#include "ImageLoader.h"

#include "FreedMemory.h"
#include "Image.h"
#include "WorkThreads.h"

#include "util/AppPaths.h"
#include "util/GlobalQueue.h"
#include "util/Log.h"
#include "util/MainQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTimer>

#include <iterator>
#include <utility>
#include <vector>

namespace {
constexpr const char* kImagesFolder = "images";

QHash<QString, QPixmap>& cache()
{
    static QHash<QString, QPixmap> pixmaps;
    return pixmaps;
}

// The order is the order of trying: "icon.png" gives itself and "icon.svg", "icon" gives the .png,
// .svg and .gif names, and "icon.gif" gives only itself.
QStringList candidates(const QString& name)
{
    const QFileInfo info(name);
    const QString suffix = info.suffix().toLower();
    const QString base = info.completeBaseName();
    if (suffix == "png" || suffix == "jpg")
        return {name, base + ".svg"};
    if (suffix.isEmpty())
        return {name + ".png", name + ".svg", name + ".gif"};
    return {name};
}

// The picture in the file: any thread.
QImage decode(const QString& path)
{
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return {};
        QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before the drawing is laid over
        // it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    return QImage(path);
}

// The picture of that name, from the first of its candidate files that decodes: any thread.
QImage decodeNamed(const QString& name)
{
    for (const QString& candidate : candidates(name)) {
        const QString path = ImageLoader::pathForResource(kImagesFolder, candidate);
        if (path.isEmpty())
            continue;
        QImage image = decode(path);
        // A file that exists but does not decode passes the turn to the next candidate.
        if (!image.isNull())
            return image;
    }
    return {};
}
}  // namespace

QString ImageLoader::pathForResource(const QString& folder, const QString& fileName)
{
    const std::string path = AppPaths::resourcePath((folder + "/" + fileName).toStdString());
    return QString::fromStdString(path);
}

Image ImageLoader::imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    auto& pixmaps = cache();
    if (auto it = pixmaps.constFind(name); it != pixmaps.constEnd())
        return Image(*it, name);
    if (QImage image = decodeNamed(name); !image.isNull()) {
        const QPixmap pixmap = QPixmap::fromImage(std::move(image));
        pixmaps.insert(name, pixmap);
        return Image(pixmap, name);
    }
    // A failure is not cached, so asking again searches the files and warns again.
    Log::warn("ImageLoader: no picture \"%s\"", name.toUtf8().constData());
    return {};
}

void ImageLoader::preloadInBackground(const QStringList& names)
{
    // Names already cached or listed twice are dropped here, on the calling thread, so the worker
    // need not read the cache.
    QStringList wanted;
    for (const QString& name : names)
        if (!name.isEmpty() && !cache().contains(name) && !wanted.contains(name))
            wanted << name;
    if (wanted.isEmpty())
        return;
    GlobalQueue::async([wanted] {
        WorkThreads::note(kPreloadWork);
        // Held as QImage because a QPixmap is made on the main thread.
        std::vector<std::pair<QString, QImage>> decoded;
        for (const QString& name : wanted)
            if (QImage image = decodeNamed(name); !image.isNull())
                decoded.emplace_back(name, std::move(image));
        MainQueue::async([decoded = std::move(decoded)] {
            // A screen that asked for a picture meanwhile decoded it itself: that one stays.
            auto& pixmaps = cache();
            for (const auto& [name, image] : decoded)
                if (!pixmaps.contains(name))
                    pixmaps.insert(name, QPixmap::fromImage(image));
        });
    });
}

void ImageLoader::clearCache()
{
    cache().clear();
}

void ImageLoader::forgetUnused()
{
    auto& pixmaps = cache();
    // isDetached() is true when no other QPixmap shares the data, so a picture that some Image
    // still holds stays. erase() returns the next entry, which keeps the loop valid.
    for (auto it = pixmaps.begin(); it != pixmaps.end();)
        it = it->isDetached() ? pixmaps.erase(it) : std::next(it);
    // A screen closed: what its views and their work freed goes back once the app is at rest.
    FreedMemory::releaseWhenAtRest();
}

void ImageLoader::forgetUnusedSoon()
{
    static bool asked = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (asked || !app)
        return;
    asked = true;
    // The zero timer fires after the current turn, when views closing in it have dropped their
    // copies. Ten requests in one turn start one timer; the flag is cleared first, so a request
    // made during the clean-up starts another.
    QTimer::singleShot(0, app, [] {
        asked = false;
        forgetUnused();
    });
}

bool ImageLoader::isCached(const QString& name)
{
    return cache().contains(name);
}
