#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkDiskCache;

// The web view's cache of loaded pages, on disk in the "webview" folder of the app's cache
// directory ($XDG_CACHE_HOME/norvo-air/webview). While it is switched on, a web view shows a
// page found here without fetching it and keeps every page it fetched; while it is off, web
// views neither read nor write it. Cached copies stay until they are removed (one address or
// all), whether the cache is on or off. Main thread only.
class URLCache {
public:
    struct CachedResponse {
        QByteArray data;
        QString contentType;
    };

    static URLCache& shared();

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    std::optional<CachedResponse> cachedResponseForURL(const QUrl& url);
    void storeCachedResponse(const QUrl& url, const CachedResponse& response);
    void removeCachedResponseForURL(const QUrl& url);
    void removeAllCachedResponses();

    // Where the copies are kept, as the cache directory is now.
    static QString directory();

    URLCache(const URLCache&) = delete;
    URLCache& operator=(const URLCache&) = delete;

private:
    URLCache();
    ~URLCache();
    // The disk cache, moved to the folder of the current cache directory when that changed
    // (tests give every case a cache directory of its own).
    QNetworkDiskCache* diskCache();

    std::unique_ptr<QNetworkDiskCache> m_cache;
    bool m_enabled = false;
};
