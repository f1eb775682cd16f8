#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <string>

// The cache of the feedback conversation's pictures: one file per picture in the app's
// documents folder, named after the picture's key. Only the files hold state. Keys come from
// the service, so a key that would name no plain file of that folder is refused.
class LocalManager {
public:
    // Qt's JPEG quality of cached pictures and of the general-purpose JPEG store.
    static constexpr int kCacheJpegQuality = 100;
    static constexpr int kStoreJpegQuality = 10;

    static LocalManager& sharedManager();

    LocalManager(const LocalManager&) = delete;
    LocalManager& operator=(const LocalManager&) = delete;

    // The cache file's name of a key: without a leading "http://" (any case), every "/" as
    // "~###~". None for a key that is empty, ".", "..", holds a NUL or is too long for a file
    // name, so no key reaches outside the folder.
    static std::optional<std::string> fileNameOfKey(const std::string& key);
    // The folder of the cache files (the app's documents folder).
    static QString folder();

    // Stores the picture under the key atomically, owner-only: PNG when the file name holds
    // "png" in any case, else JPEG. False when nothing was stored.
    bool saveImageToLocal(const std::string& key, const QImage& image);
    // The cached picture of the key, read through the safe picture loader; null when there is
    // none or the file is not a picture.
    QImage getImageFromLocal(const std::string& key) const;
    // Whether the key's file holds a picture, read from its header alone (cheap enough for the
    // screen's thread, which never decodes a kept picture).
    bool hasImageForKey(const std::string& key) const;

    // General operations the feedback screens do not use.
    void saveData(const std::string& value, const std::string& key);
    std::optional<std::string> getDataByKey(const std::string& key) const;
    // "<key>.jpg" in the documents folder; false for a key that names no plain file.
    bool SaveImageToLocal(const QImage& image, const std::string& key);
    QImage loadImageFromLocal(const std::string& key) const;
    // Empty for a key that names no plain file.
    QString loadImagePath(const std::string& key) const;
    // Scaled by the larger ratio to cover the target size, centred, cut to it.
    static QImage scalImage(const QImage& image, const QSize& targetSize);
    // A picture of the primary screen as the app covers it: every shown window of the app on
    // that screen (one that cannot tell its screen counts as on it) drawn by itself where it
    // stands, the later windows over the earlier, those kept on top over the rest; black where
    // no window of the app is, whatever other programs show there. Of the screen's size at its
    // pixel ratio; null when there is no screen.
    QImage screenshot() const;

private:
    LocalManager() = default;
    static bool isPlainFileName(const std::string& name);
};
