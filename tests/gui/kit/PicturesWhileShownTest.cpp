#include "GuiTestSupport.h"

#include "kit/FreedMemory.h"
#include "kit/Image.h"
#include "kit/ImageLoader.h"
#include "kit/ImageView.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WorkThreads.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <vector>

namespace {
class PicturesWhileShownTest : public GuiTest {};

// A large picture no other view of these tests holds.
constexpr const char* kPicture = "power_off_bg";

// What the view shows now, as the user sees it.
QImage shown(QWidget* view)
{
    return view->grab().toImage();
}

// The picture as a view that always holds it draws it in the same frame.
QImage drawnByAPlainView(const Image& image, const ImageView* like)
{
    ImageView plain(image);
    plain.setFrame(like->frame());
    return shown(&plain);
}

TEST_F(PicturesWhileShownTest, APageThatIsNotShownHoldsNoPictureAndShowsItAgainWhenShown)
{
    auto* page = new View(QRectF(0, 0, 320, 568));
    auto* picture = new ImageView(Image::named(kPicture), page);
    picture->setObjectName("pagePicture");
    const QSizeF size = picture->sizeThatFits({});
    ASSERT_FALSE(size.isEmpty());
    page->setHidden(true);
    Window::mainWindow()->addSubview(page);
    Window::mainWindow()->show();
    picture->setHoldsImageOnlyWhileShown(true);

    // Hidden: nothing held, by the view or the loader, yet the view keeps the picture's name and size.
    EXPECT_FALSE(picture->holdsImage());
    EXPECT_EQ(picture->image().name(), kPicture);
    EXPECT_EQ(picture->sizeThatFits({}), size);
    QTRY_VERIFY(!ImageLoader::isCached(kPicture));

    page->setHidden(false);
    EXPECT_TRUE(picture->holdsImage());
    EXPECT_TRUE(ImageLoader::isCached(kPicture));
    const QImage drawn = shown(picture);
    EXPECT_EQ(drawn, drawnByAPlainView(Image::named(kPicture), picture));
    EXPECT_NE(drawn.pixel(160, 284), 0u);

    // Another page shown in its place (this one hidden) lets it go again.
    page->setHidden(true);
    EXPECT_FALSE(picture->holdsImage());
    QTRY_VERIFY(!ImageLoader::isCached(kPicture));

    // A picture set while the page is hidden is held only from the page's showing.
    picture->setImage(Image::named("nogroup_bg"));
    EXPECT_FALSE(picture->holdsImage());
    EXPECT_EQ(picture->image().name(), "nogroup_bg");
    page->setHidden(false);
    EXPECT_TRUE(picture->holdsImage());
    EXPECT_EQ(shown(picture), drawnByAPlainView(Image::named("nogroup_bg"), picture));

    // A window minimised keeps its pictures: they are on screen again as soon as it is restored.
    Window::mainWindow()->showMinimized();
    EXPECT_TRUE(picture->holdsImage());
    Window::mainWindow()->showNormal();
    delete page;
}

TEST_F(PicturesWhileShownTest, StretchablePicturesKeepTheirCapsWhenTakenBack)
{
    auto* page = new View(QRectF(0, 0, 200, 60));
    const Image stretched = Image::named("Btn_Back_BG.png").stretchable(30, 11);
    ASSERT_FALSE(stretched.isNull());
    auto* picture = new ImageView(stretched, page);
    picture->setFrame(QRectF(0, 0, 200, 60));
    Window::mainWindow()->addSubview(page);
    Window::mainWindow()->show();
    const QImage before = shown(picture);
    picture->setHoldsImageOnlyWhileShown(true);
    page->setHidden(true);
    EXPECT_FALSE(picture->holdsImage());
    page->setHidden(false);
    EXPECT_EQ(picture->image().leftCapWidth(), 30);
    EXPECT_EQ(picture->image().topCapHeight(), 11);
    EXPECT_EQ(shown(picture), before);
    delete page;
}

// Resident memory of this process, in bytes.
long long residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : -1;
}

TEST_F(PicturesWhileShownTest, MemoryFreedInTheMiddleOfTheHeapGoesBackOnceTheAppIsAtRest)
{
    // 48 MiB in blocks the allocator keeps in its heap, then one block after them that stays:
    // the freed blocks lie below it, where the allocator does not give them back by itself.
    constexpr size_t kBlock = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 768; ++i) {
        blocks.emplace_back(new char[kBlock]);
        std::fill_n(blocks.back().get(), kBlock, char(i));
    }
    const std::unique_ptr<char[]> pin = std::move(blocks.back());
    blocks.pop_back();
    const long long full = residentBytes();
    blocks.clear();
    ASSERT_GT(full, 0);
    const int releases = FreedMemory::releasesDone();
    // Requests close together make one release, once they stop.
    for (int i = 0; i < 3; ++i)
        FreedMemory::releaseWhenAtRest();
    QTRY_VERIFY_WITH_TIMEOUT(FreedMemory::releasesDone() > releases, 30000);
    EXPECT_EQ(FreedMemory::releasesDone(), releases + 1);
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer's allocator holds freed blocks in its quarantine and ignores the trim.)
    QTRY_VERIFY_WITH_TIMEOUT(residentBytes() < full - 32LL * 1024 * 1024, 10000);
#endif
    EXPECT_EQ(pin[kBlock - 1], char(767));
}

TEST_F(PicturesWhileShownTest, TheReleaseAfterTheStartComesOnceAndIsNeverArmedAgain)
{
    ASSERT_FALSE(FreedMemory::startReleasePending());
    const int releases = FreedMemory::releasesDone();
    FreedMemory::releaseOnceStartHasSettled();
    EXPECT_TRUE(FreedMemory::startReleasePending());
    // The menu shown again (a logout and a new login) asks again: nothing more is armed.
    FreedMemory::releaseOnceStartHasSettled();
    QTRY_VERIFY_WITH_TIMEOUT(!FreedMemory::startReleasePending(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(FreedMemory::releasesDone() > releases, 30000);
    // Gone for good: nothing of it is left to wake the app at rest, and asking arms nothing.
    FreedMemory::releaseOnceStartHasSettled();
    EXPECT_FALSE(FreedMemory::startReleasePending());
}

// Pictures decoded ahead for a screen about to be built: decoded on a worker, found cached by
// the screen, the same as those decoded when asked for; one already cached stays as it was.
TEST_F(PicturesWhileShownTest, PicturesDecodedAheadAreDecodedOffTheMainThreadAndCachedTheSame)
{
    ImageLoader::clearCache();
    const QStringList pictures{kPicture, "add_bgN", "home_icon_len.png"};
    QList<QImage> decodedWhenAsked;
    for (const QString& name : pictures)
        decodedWhenAsked << Image::named(name).pixmap().toImage();
    ImageLoader::clearCache();
    const Image held = Image::named("add_bgN");
    WorkThreads::resetForTests();

    ImageLoader::preloadInBackground(pictures);
    QTRY_VERIFY_WITH_TIMEOUT(ImageLoader::isCached(kPicture) && ImageLoader::isCached("home_icon_len.png"), 20000);
    EXPECT_EQ(WorkThreads::runs(ImageLoader::kPreloadWork), 1);
    EXPECT_EQ(WorkThreads::runsOnMainThread(ImageLoader::kPreloadWork), 0);
    for (int i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(pictures[i].toStdString());
        EXPECT_EQ(Image::named(pictures[i]).pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  decodedWhenAsked[i].convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    EXPECT_EQ(Image::named("add_bgN").pixmap().cacheKey(), held.pixmap().cacheKey());
}
}  // namespace
