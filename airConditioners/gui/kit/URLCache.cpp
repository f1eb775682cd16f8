/*
 * Keeps responses on disk by address through one shared QNetworkDiskCache, each with its body and
 * content type. Every access goes through diskCache(), which creates the cache on first use and
 * follows the cache directory if it moves. The enabled flag is not consulted here, so callers
 * check it themselves.
 */
#include "URLCache.h"

#include "util/AppPaths.h"

#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>

namespace {
constexpr const char* kFolder = "/webview";
const QByteArray kContentTypeHeader = "Content-Type";
}  // namespace

URLCache& URLCache::shared()
{
    static URLCache cache;
    return cache;
}

// Defined here, where QNetworkDiskCache is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
URLCache::URLCache() = default;
URLCache::~URLCache() = default;

QString URLCache::directory()
{
    return QString::fromStdString(AppPaths::cacheDirectory()) + kFolder;
}

QNetworkDiskCache* URLCache::diskCache()
{
    const QString folder = directory();
    if (!m_cache) {
        m_cache = std::make_unique<QNetworkDiskCache>();
    }
    // The cache may report its directory with a trailing slash, so both spellings count as
    // unchanged.
    if (m_cache->cacheDirectory() != folder && m_cache->cacheDirectory() != folder + "/")
        m_cache->setCacheDirectory(folder);
    return m_cache.get();
}

std::optional<URLCache::CachedResponse> URLCache::cachedResponseForURL(const QUrl& url)
{
    QNetworkDiskCache* cache = diskCache();
    std::unique_ptr<QIODevice> device(cache->data(url));
    if (!device)
        return std::nullopt;
    CachedResponse response;
    response.data = device->readAll();
    // Header names are matched in any case; without a match the content type stays empty.
    for (const auto& [name, value] : cache->metaData(url).rawHeaders())
        if (name.compare(kContentTypeHeader, Qt::CaseInsensitive) == 0)
            response.contentType = QString::fromLatin1(value);
    return response;
}

void URLCache::storeCachedResponse(const QUrl& url, const CachedResponse& response)
{
    QNetworkDiskCache* cache = diskCache();
    QNetworkCacheMetaData metaData;
    metaData.setUrl(url);
    metaData.setSaveToDisk(true);
    metaData.setRawHeaders({{kContentTypeHeader, response.contentType.toLatin1()},
                            {"Content-Length", QByteArray::number(response.data.size())}});
    QIODevice* device = cache->prepare(metaData);
    if (!device)
        return;
    // After a short write, remove() cancels the prepared entry, so no cut-off page is kept. The
    // device belongs to the cache and is not deleted here.
    if (device->write(response.data) != response.data.size()) {
        cache->remove(url);
        return;
    }
    cache->insert(device);
}

void URLCache::removeCachedResponseForURL(const QUrl& url)
{
    diskCache()->remove(url);
}

void URLCache::removeAllCachedResponses()
{
    diskCache()->clear();
}
