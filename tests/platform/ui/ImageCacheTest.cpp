#include "support/ScreenTest.h"

#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"

using namespace ui;

namespace {

class ImageCacheTest : public testsupport::BlankScreenTest {
protected:
    int fetches = 0;
    QHash<QString, QByteArray> server;
    void SetUp() override
    {
        BlankScreenTest::SetUp();
        ImageCache::shared().clearMemory();
        // `done` takes the bytes and an error text, and is called before the fetcher returns, even
        // for an unknown URL, which gets no bytes and "404".
        ImageCache::shared().setFetcher([this](const QUrl& url, auto done) {
            ++fetches;
            if (server.contains(url.toString()))
                done(server.value(url.toString()), {});
            else
                done({}, "404");
        });
        server.insert("http://host/a.png", Image::filled(Qt::red, Size(8, 8)).pngData());
        // This body is served without an error, so the failure has to come from decoding it, not
        // from the fetch.
        server.insert("http://host/bad.png", "<html>not a picture</html>");
    }
    void TearDown() override
    {
        // The fetcher captured `this`, so it must not stay in the shared cache once the fixture is
        // gone.
        ImageCache::shared().setFetcher({});
        ImageCache::shared().clearMemory();
        BlankScreenTest::TearDown();
    }
};

TEST_F(ImageCacheTest, PlaceholderUntilThePictureArrivesThenCached)
{
    const Image placeholder = Image::named("imageDownloadFail.png");
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    view->setImageWithURL(QUrl("http://host/a.png"), placeholder);
    // Though the fetcher answers at once, the view must still hold the placeholder here; the 8 by
    // 8 picture is expected only after drain().
    EXPECT_EQ(view->image(), placeholder);
    drain();
    EXPECT_EQ(view->image().size(), Size(8, 8));

    ImageCache::shared().clearMemory(); // the disk copy still serves
    auto* again = new ImageView(Rect(0, 0, 80, 80), root);
    again->setImageWithURL(QUrl("http://host/a.png"), placeholder);
    // No drain() comes before this check: a picture already on disk has to be in the view when
    // setImageWithURL returns. The count of 1 below shows that the server was not asked again.
    EXPECT_EQ(again->image().size(), Size(8, 8));
    EXPECT_EQ(fetches, 1);
}

TEST_F(ImageCacheTest, BadReplyKeepsThePlaceholderAndReportsIt)
{
    const Image placeholder = Image::filled(Qt::gray, Size(4, 4));
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    QString error;
    view->setImageWithURL(QUrl("http://host/bad.png"), placeholder, [&](const Image&, const QString& e) { error = e; });
    drain();
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(error, "not a picture");
}

TEST_F(ImageCacheTest, ALaterImageWinsOverADownloadUnderWay)
{
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    view->setImageWithURL(QUrl("http://host/a.png"));
    const Image local = Image::filled(Qt::blue, Size(2, 2));
    // Set while the download's result is still waiting. The drain() that follows lets it through,
    // and it must not replace the 2 by 2 local picture.
    view->setImage(local);
    drain();
    EXPECT_EQ(view->image(), local);
}

} // namespace
