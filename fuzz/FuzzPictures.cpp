// The picture decoder through every entry a picture from outside takes: bytes from the
// service (a feedback picture, a message's web icon, scaled to the size they show at), Base64
// text, a file of the picture cache read back by its key and its header alone, and a file the
// user picked. The input's first byte picks the size shown; the rest is the picture.
#include "FuzzSupport.h"

#include "LocalManager.h"
#include "shell/PictureLoader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::setUp(fuzzsupport::Files::Private);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int maxSide = data[0] % 4 == 0 ? 0 : 1 + data[0] * 5;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    const PictureLoader::Result decoded = PictureLoader::decode(bytes, maxSide);
    if (decoded.ok() && maxSide > 0 && (decoded.image.width() > maxSide || decoded.image.height() > maxSide))
        __builtin_trap();
    PictureLoader::decodeBase64(std::string_view(bytes.constData(), std::size_t(bytes.size())), maxSide);

    // A cache file under a key as the service names pictures, and a picked file.
    const std::string key = "fb000000000000077.png";
    const auto name = LocalManager::fileNameOfKey(key);
    if (!name)
        __builtin_trap();
    QDir().mkpath(LocalManager::folder());
    const QString cached = QDir(LocalManager::folder()).filePath(QString::fromStdString(*name));
    QFile file(cached);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
    }
    LocalManager& cache = LocalManager::sharedManager();
    cache.hasImageForKey(key);
    cache.getImageFromLocal(key);
    PictureLoader::isPictureFile(cached);
    PictureLoader::decodeFile(cached, maxSide);
    return 0;
}
