/*
 * Checks how text views find phone numbers and web links, and how the application's icon badge is
 * kept and shown. Detection is first tried as a plain function on strings, then through a view on
 * screen, where a link opened by its text index ends up as a URL in the application's open
 * handler. The badge test goes through static application state and reads the result back from the
 * phone window's title.
 */
#include "support/ScreenTest.h"

#include "platform/ui/core/Application.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextView.h"

namespace {

class TextDetectorsTest : public testsupport::BlankScreenTest {};
using Detected = ui::TextView::DetectedLink;

TEST(TextDetectors, FindNumbersAndLinksInTextOrder)
{
    const QString text = QStringLiteral("电话 0571-88886666，详见 http://edu.example.cn/a?b=1 或 www.example.cn，编号 12345。");
    const QList<Detected> found = ui::TextView::detect(text, ui::TextView::DetectAll);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].url.toString(), "tel:057188886666");
    EXPECT_EQ(text.mid(found[0].position, found[0].length), "0571-88886666");
    EXPECT_EQ(found[1].url.toString(), "http://edu.example.cn/a?b=1");
    EXPECT_EQ(found[2].url.toString(), "http://www.example.cn");
    // A short number is no phone number; phone detection alone skips links.
    const auto phones = ui::TextView::detect(QStringLiteral("+86 139 1234 5678 http://a.cn/13912345678"),
                                             ui::TextView::DetectPhoneNumber);
    // With links not asked for, the digits inside the web address count as a number of their own,
    // hence two matches.
    ASSERT_EQ(phones.size(), 2);
    EXPECT_EQ(phones[0].url.toString(), "tel:+8613912345678");
}

TEST_F(TextDetectorsTest, ReadOnlyTextOpensWhatIsTappedAndMeasuresItsHeight)
{
    QList<QUrl> opened;
    ui::Application::setOpenURLHandler([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    auto* tv = new ui::TextView(ui::Rect(10, 80, 300, 40), root);
    tv->setFont(ui::Font::systemFont(14));
    tv->setEditable(false);
    tv->setDataDetectorTypes(ui::TextView::DetectAll);
    tv->setText(QStringLiteral("请致电 13912345678 联系"));
    ASSERT_EQ(tv->detectedLinks().size(), 1);
    // Index 0 is before the number, which starts at 4, so nothing opens; index 6 falls inside it.
    EXPECT_FALSE(tv->openLinkAt(0));
    EXPECT_TRUE(tv->openLinkAt(tv->detectedLinks()[0].position + 2));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), "tel:13912345678");

    // An editable view detects nothing.
    tv->setEditable(true);
    EXPECT_TRUE(tv->detectedLinks().isEmpty());

    const QFont f = ui::Font::systemFont(14);
    const double one = ui::TextView::heightForText(QStringLiteral("一行"), f, 300);
    // At 14 points a 300-point line holds at most 21 full-width characters, so 200 of them need
    // about ten lines.
    const double many = ui::TextView::heightForText(QString(200, QChar(0x5B57)), f, 300);
    EXPECT_GT(many, one * 4);
}

TEST_F(TextDetectorsTest, IconBadgeNeverGoesBelowZeroAndShowsOnThePhone)
{
    ui::Application::setApplicationIconBadgeNumber(5);
    EXPECT_EQ(ui::Application::applicationIconBadgeNumber(), 5);
    EXPECT_TRUE(ui::PhoneWindow::shared().windowTitle().contains("(5)"));
    ui::Application::setApplicationIconBadgeNumber(-2);
    EXPECT_EQ(ui::Application::applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(ui::PhoneWindow::shared().windowTitle().contains("("));
}

} // namespace
