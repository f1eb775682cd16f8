#pragma once

#include <QString>
#include <QStringList>

class Image;

// Pictures of the app's resources (resources/images), loaded by the names the screens use.
// "name.png" is looked up as itself and as "name.svg"; names without a suffix also try
// ".png", ".svg" and ".gif". Pictures are cached by name while some view holds them: once a
// screen closes, the pictures nothing else holds are let go on the next turn of the event loop.
class ImageLoader {
public:
    // The work name (WorkThreads) of the decoding done ahead.
    static constexpr const char* kPreloadWork = "picture preload";

    static Image imageNamed(const QString& name);
    // Decodes the pictures on a worker and caches them on the main thread afterwards, for a
    // screen about to be built: it then finds them decoded instead of decoding them on the turn
    // that builds it. Pictures already cached, or cached meanwhile, are left as they are; like
    // any cached picture, one no view holds goes with the next forgetUnused().
    static void preloadInBackground(const QStringList& names);
    // Full path of a resource file, or an empty text when the app has none of that name.
    static QString pathForResource(const QString& folder, const QString& fileName);
    static void clearCache();
    // Asks for the pictures no view holds any more to be let go on the next turn of the event
    // loop (many screens closing at once let go once).
    static void forgetUnusedSoon();
    static void forgetUnused();
    static bool isCached(const QString& name);
};
