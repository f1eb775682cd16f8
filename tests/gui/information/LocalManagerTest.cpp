// The picture cache on disk: file names of keys, formats by name, replacement, owner-only
// files, and keys from outside that must not name anything but a plain file of the folder.
#include "FeedbackTestSupport.h"

#include "LocalManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace feedbacktest;

namespace {

// Stores pictures through the shared LocalManager and then looks at the result twice: through the
// cache's own reads, and directly at the files in its folder. Name, format, size and mode are thus
// checked without relying on the cache alone. Two stores are covered: one takes keys from outside
// and derives a file name from them, the other takes a plain name and adds .jpg. The cache object
// is one shared instance that outlives a test, so the environment is reset before each.
class LocalManagerTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::reset(); }
    static QString pathOf(const std::string& fileName)
    {
        return QDir(LocalManager::folder()).filePath(QString::fromStdString(fileName));
    }
    // Detects the format from the file's bytes, so the extension has no say. A file that cannot be
    // opened yields no bytes and an empty format, which fails the caller's comparison.
    static QByteArray formatOfFile(const std::string& fileName)
    {
        QFile file(pathOf(fileName));
        file.open(QIODevice::ReadOnly);
        return decodedAs(file.readAll().toStdString()).format;
    }
    LocalManager& cache = LocalManager::sharedManager();
};

TEST_F(LocalManagerTest, KeysBecomeFileNamesAndTheNameChoosesTheFormat)
{
    struct Case {
        std::string key;
        std::string fileName;
        QByteArray format;
    };
    // For the first key the scheme is dropped, in either letter case, and each slash left becomes
    // ~###~: cdn/pics/a1.png turns into cdn~###~pics~###~a1.png.
    const Case cases[] = {
        {"http://cdn/pics/a1.png", "cdn~###~pics~###~a1.png", "png"},
        {"HTTP://cdn/pics/a2.PNG", "cdn~###~pics~###~a2.PNG", "png"},
        {"fb000000000000001.jpg", "fb000000000000001.jpg", "jpeg"},
        {"plainname", "plainname", "jpeg"},  // no "png" in it: JPEG even for a PNG picture
        {"http://", "http:~###~~###~", "jpeg"},  // the scheme alone is not dropped
        {"../escape.png", "..~###~escape.png", "png"},  // stays a plain file of the folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(LocalManager::fileNameOfKey(c.key), c.fileName);
        ASSERT_TRUE(cache.saveImageToLocal(c.key, picture(10, 8)));
        EXPECT_EQ(formatOfFile(c.fileName), c.format);
        EXPECT_EQ(cache.getImageFromLocal(c.key).size(), QSize(10, 8));  // found again by the same key
    }
    // Looks in the folder's parent, where the picture would have landed had the slash survived.
    EXPECT_FALSE(QFileInfo::exists(QDir(LocalManager::folder()).filePath("../escape.png")));
}

TEST_F(LocalManagerTest, KeysThatNameNoPlainFileAreRefused)
{
    const std::string refused[] = {"", ".", "..", "http://..", "http://.", std::string("a\0b", 3), std::string(300, 'k')};
    const QStringList before = QDir(LocalManager::folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const std::string& key : refused) {
        SCOPED_TRACE(key);
        EXPECT_EQ(LocalManager::fileNameOfKey(key), std::nullopt);
        EXPECT_FALSE(cache.saveImageToLocal(key, picture(4, 4)));
        EXPECT_TRUE(cache.getImageFromLocal(key).isNull());
    }
    EXPECT_EQ(QDir(LocalManager::folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(cache.loadImagePath("../outside").isEmpty());
    // The general store does not rewrite slashes as the keyed one does; it refuses the name.
    EXPECT_FALSE(cache.SaveImageToLocal(picture(4, 4), "a/b"));
}

TEST_F(LocalManagerTest, StoringTwiceReplacesTheFileWhichOnlyTheOwnerMayRead)
{
    const std::string key = "fb000000000000007.png";
    ASSERT_TRUE(cache.saveImageToLocal(key, picture(10, 10)));
    // A different size, so that the read below tells which picture the file holds.
    ASSERT_TRUE(cache.saveImageToLocal(key, picture(33, 11)));
    EXPECT_EQ(cache.getImageFromLocal(key).size(), QSize(33, 11));
    struct stat info {};
    ASSERT_EQ(::stat(pathOf(key).toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(LocalManager::folder()).entryList({"*.tmp*"}, QDir::Files), QStringList());
}

TEST_F(LocalManagerTest, MissingOrBrokenFilesAndMissingPicturesGiveNothing)
{
    EXPECT_TRUE(cache.getImageFromLocal("never-stored.png").isNull());
    QFile broken(pathOf("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no picture here");
    broken.close();
    EXPECT_TRUE(cache.getImageFromLocal("broken.png").isNull());
    EXPECT_FALSE(cache.saveImageToLocal("nothing.png", QImage()));
    EXPECT_FALSE(QFileInfo::exists(pathOf("nothing.png")));
}

TEST_F(LocalManagerTest, TheGeneralStoreKeepsJpegFilesAndValues)
{
    ASSERT_TRUE(cache.SaveImageToLocal(picture(20, 10), "snapshot"));
    EXPECT_EQ(formatOfFile("snapshot.jpg"), "jpeg");
    EXPECT_EQ(cache.loadImageFromLocal("snapshot").size(), QSize(20, 10));
    EXPECT_EQ(cache.loadImagePath("snapshot"), pathOf("snapshot.jpg"));
    cache.saveData("blue", "favourite");
    EXPECT_EQ(cache.getDataByKey("favourite"), "blue");

    // Cover the target: 200 x 100 into 50 x 50 scales by 0.5 and cuts the sides.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 255));  // the left quarter, cut off by the centring
    // The scaled picture is 100 x 50 and loses 25 columns on each side. Blue columns 0 to 49
    // shrink to 0 to 24 and vanish; result column 2 is scaled column 27, source column 54, hence
    // red. Cutting from the left edge instead would leave blue there.
    const QImage scaled = LocalManager::scalImage(wide, QSize(50, 50));
    EXPECT_EQ(scaled.size(), QSize(50, 50));
    EXPECT_EQ(QColor(scaled.pixel(2, 25)), QColor(Qt::red));
}

}  // namespace
