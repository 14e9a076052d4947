/*
 * Supports the notice screens with settings storage, text rules for times, phone numbers and
 * emoji, and small pieces of screen feedback. Every settings write goes to the standard user
 * defaults first and is then offered to an in-memory journal, which keeps it only while journaling
 * is on. The text helpers hold no state and depend on their arguments alone. The screen helpers
 * act on the view or controller they are given, while list replies report through the shared
 * loading indicator.
 */
#include "notices/NoticeSupport.h"

#include "foundation/hud/LoadingClass.h"
#include "foundation/screens/ContentTop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/core/View.h"
#include "platform/ui/screens/ViewController.h"
#include "shell/AppDelegate.h"
#include "shell/XQNavigationController.h"

#include <QDateTime>
#include <QTextBoundaryFinder>

namespace notices {

namespace {
struct Journal {
    bool on = false;
    QList<QPair<QString, QVariant>> writes;
};
Journal& journalState()
{
    // Built on first use and shared by every write, so the on flag and the recorded list are
    // common to the whole process.
    static Journal j;
    return j;
}
platform::UserDefaults& store() { return platform::UserDefaults::standard(); }
void record(const QString& key, const QVariant& value)
{
    if (journalState().on)
        journalState().writes.append({key, value});
}
} // namespace

QString NoticeDefaults::text(const QString& key) { return store().stringForKey(key); }
bool NoticeDefaults::flag(const QString& key) { return store().boolForKey(key); }
QVariant NoticeDefaults::object(const QString& key) { return store().objectForKey(key); }

void NoticeDefaults::set(const QString& key, const QString& value)
{
    store().setString(value, key);
    record(key, value);
}

void NoticeDefaults::setBool(const QString& key, bool value)
{
    store().setBool(value, key);
    record(key, value);
}

void NoticeDefaults::setObject(const QString& key, const QVariant& value)
{
    store().setObject(value, key);
    record(key, value);
}

void NoticeDefaults::synchronize() { store().synchronize(); }

void NoticeDefaults::startJournal()
{
    journalState().on = true;
    // Each start discards the previous recording, whereas stopping keeps the list so that it can
    // still be read afterwards.
    journalState().writes.clear();
}

void NoticeDefaults::stopJournal() { journalState().on = false; }

QList<QPair<QString, QVariant>> NoticeDefaults::journal() { return journalState().writes; }

// Keys come back in write order, and a key written twice appears twice.
QStringList NoticeDefaults::journalKeys()
{
    QStringList out;
    for (const auto& w : journalState().writes)
        out.append(w.first);
    return out;
}

QString offlineCopyKey(const QString& box, const QString& userid)
{
    // Keeps each user's copy apart: box "in" with user "42" gives "in_42", and with an empty user
    // "in_nouser".
    return box + QLatin1Char('_') + (userid.isEmpty() ? QStringLiteral("nouser") : userid);
}

QString withoutSeconds(const QString& time)
{
    // Text under three characters has no seconds to drop and is returned as is, except that null
    // becomes an empty, non-null string. Otherwise "2020-01-05 10:20:30" becomes "2020-01-05
    // 10:20".
    if (time.size() < 3)
        return time.isNull() ? QString(QLatin1String("")) : time;
    return time.left(time.size() - 3);
}

QString phoneMask(const QString& mobile)
{
    // Four characters or fewer would leave only the mask, so the result is empty. "12345678901"
    // gives "1234567****".
    if (mobile.size() <= 4)
        return QString(QLatin1String(""));
    return mobile.left(mobile.size() - 4) + QStringLiteral("****");
}

int ageInDays(const QString& requestDate, const QDate& today)
{
    const QDateTime at = QDateTime::fromString(requestDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        return 0;
    // Counts calendar dates, not elapsed hours: 23:59 yesterday is already 1, and a future date is
    // negative. Unreadable text gives 0, the same as today.
    return int(at.date().daysTo(today));
}

namespace {
bool isEmojiSequence(QStringView seq)
{
    if (seq.isEmpty())
        return false;
    const char16_t first = seq[0].unicode();
    // A high surrogate needs its partner before the range test: D83D DE00 combines to 1F600, which
    // lies inside the range.
    if (first >= 0xD800 && first <= 0xDBFF) {
        if (seq.size() < 2)
            return false;
        const char32_t cp = QChar::surrogateToUcs4(seq[0], seq[1]);
        return cp >= 0x1D000 && cp <= 0x1F77F;
    }
    if (seq.size() >= 2)
        return seq[1].unicode() == 0x20E3;
    const char16_t c = first;
    return (c >= 0x2100 && c <= 0x27FF) || (c >= 0x2B05 && c <= 0x2B07) || (c >= 0x2934 && c <= 0x2935) ||
           (c >= 0x3297 && c <= 0x3299) || c == 0x00A9 || c == 0x00AE || c == 0x303D || c == 0x3030 ||
           c == 0x2B55 || c == 0x2B1C || c == 0x2B1B || c == 0x2B50;
}
} // namespace

bool containsEmoji(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder returns -1 when it has no further boundary; stepping one unit keeps the loop
        // moving forward.
        if (end <= start)
            end = start + 1;
        if (isEmojiSequence(QStringView(text).mid(start, end - start)))
            return true;
        start = end;
    }
    return false;
}

QString cutToLimit(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The limit counts UTF-16 units, but the cut must not split a visible character. With limit 5,
    // "abcd" plus a two-unit emoji has its boundary at 4, so "abcd" remains.
    finder.setPosition(limit);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    qsizetype cut = finder.position();
    if (cut < 0)
        cut = limit;
    // Never leave half of a surrogate pair, whatever the boundary finder says.
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut);
}

bool isDialNumber(const QString& number)
{
    if (number.trimmed().isEmpty())
        return false;
    // isDigit also accepts digits of other scripts, hence the ASCII check beside it.
    for (QChar c : number)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char(' '))
            return false;
    return true;
}

ui::NavigationController* rootNavigation(ui::ViewController* from)
{
    if (shell::AppDelegate* app = shell::AppDelegate::appDelegate())
        if (ui::NavigationController* nav = app->rootNavigationConroller())
            return nav;
    // Reached when there is no app delegate or it has no root navigation; the result may be null.
    return from ? from->navigationController() : nullptr;
}

void showMessageOn(ui::View* view, const QString& text)
{
    if (!view)
        return;
    auto* hud = new ui::ProgressOverlay(view);
    view->addSubview(hud);
    hud->setMode(ui::ProgressOverlayMode::Text);
    hud->setLabelText(text);
    hud->setMargin(10);
    hud->setYOffset(150);
    hud->removeFromSuperViewOnHide = true;
    hud->show(true);
    hud->hide(true, 2);
}

void showSpinnerOn(ui::View* view, const QString& text)
{
    if (!view)
        return;
    ui::ProgressOverlay* hud = ui::ProgressOverlay::showAddedTo(view, true);
    hud->setLabelText(text);
    hud->removeFromSuperViewOnHide = true;
}

void hideSpinnerOn(ui::View* view)
{
    if (view)
        ui::ProgressOverlay::hideFor(view, true);
}

VoteDetailMaker& voteDetailMaker()
{
    // Callers get a reference to the one instance, so a change made through it is seen by all
    // later callers.
    static VoteDetailMaker maker;
    return maker;
}

bool acceptListReply(const QString& code)
{
    // Hidden before the code is checked, so loading ends on success and failure alike and the
    // failure text is shown after it.
    LoadingClass::shared().hideLoading();
    if (code == QLatin1String("0"))
        return true;
    LoadingClass::shared().showContent(texts::failedData);
    return false;
}

void setBackButton(ui::ViewController* screen, std::function<void()> action)
{
    auto* back = new ui::Button;
    back->setFrame(ui::Rect(0, 0, 23, 23));
    back->setBackgroundImageNamed(QStringLiteral("back.png"));
    back->setAccessibleName(QStringLiteral("返回"));
    // The action is kept by the button and runs on later taps, so whatever it captures must still
    // be valid then.
    back->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    screen->navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

} // namespace notices
