#pragma once

#include <QString>

class Image;

// Pictures of the app's resources (resources/images), loaded by the names the screens use.
// "name.png" is looked up as itself and as "name.svg"; names without a suffix also try
// ".png", ".svg" and ".gif". Pictures are cached by name.
class ImageLoader {
public:
    static Image imageNamed(const QString& name);
    // Full path of a resource file, or an empty text when the app has none of that name.
    static QString pathForResource(const QString& folder, const QString& fileName);
    static void clearCache();
};
