/*
 * Looks up a text in the app's strings table and supplies a fallback for it. The fallback is the
 * built-in wording for the key, or the key itself if there is none: "choose" falls back to "选择",
 * while an unknown "abc" falls back to "abc".
 */
#include "foundation/internal/FoundationStrings.h"

#include "platform/core/Strings.h"

#include <QHash>

namespace foundation {
namespace {

// Some entries are finished texts, some hold a %@ placeholder, and some are date patterns in which
// the quoted part is literal text. Nothing here fills or formats them, so a caller has to know
// which kind its key stands for. The table is built once, on the first call.
const QHash<QString, QString>& builtins()
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("NSDateCategory.text1"), QStringLiteral("刚刚")},
        {QStringLiteral("NSDateCategory.text2"), QStringLiteral("%@分钟前")},
        {QStringLiteral("NSDateCategory.text3"), QStringLiteral("%@小时前")},
        {QStringLiteral("NSDateCategory.text4"), QStringLiteral("%@天前")},
        {QStringLiteral("NSDateCategory.text5"), QStringLiteral("MM月dd日")},
        {QStringLiteral("NSDateCategory.text6"), QStringLiteral("%@年前")},
        {QStringLiteral("NSDateCategory.text7"), QStringLiteral("昨天 %@")},
        {QStringLiteral("NSDateCategory.text8"), QStringLiteral("'昨天' HH:mm")},
        {QStringLiteral("NSDateCategory.text9"), QStringLiteral("'凌晨' h:mm")},
        {QStringLiteral("NSDateCategory.text10"), QStringLiteral("'上午' h:mm")},
        {QStringLiteral("NSDateCategory.text11"), QStringLiteral("'下午' h:mm")},
        {QStringLiteral("NSDateCategory.text12"), QStringLiteral("'晚上' h:mm")},
        {QStringLiteral("NSDateCategory.text13"), QStringLiteral("'昨天' ah:mm")},
        {QStringLiteral("NSDateCategory.text14"), QStringLiteral("今天 %@")},
        {QStringLiteral("choose"), QStringLiteral("选择")},
        {QStringLiteral("down"), QStringLiteral("完成")},
        {QStringLiteral("loadData"), QStringLiteral("正在加载...")},
        {QStringLiteral("searchResults"), QStringLiteral("搜索结果")},
    };
    return table;
}

} // namespace

QString localized(const QString& key)
{
    const auto it = builtins().constFind(key);
    return platform::Strings::localized(key, it != builtins().constEnd() ? *it : key);
}

} // namespace foundation
