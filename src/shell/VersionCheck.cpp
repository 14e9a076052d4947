/*
 * Reads dotted version texts as lists of numbers to tell whether the server's one is newer, and
 * wraps a manifest address into an install link.
 */
#include "shell/VersionCheck.h"

#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

namespace shell {

namespace {
std::optional<std::vector<qulonglong>> parts(const QString& version)
{
    const QString text = version.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    std::vector<qulonglong> out;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong n = part.toULongLong(&ok);
        if (!ok)
            return std::nullopt;
        out.push_back(n);
    }
    // Trailing zeros go so that "2.0" and "2" both become {2}; the size check keeps "0" as {0}
    // instead of an empty list.
    while (out.size() > 1 && out.back() == 0)
        out.pop_back();
    return out;
}
} // namespace

bool isNewerVersion(const QString& server, const QString& running)
{
    const auto s = parts(server);
    if (!s)
        return false;
    const auto r = parts(running);
    // Without readable numbers for the running version there is no order, so a readable server
    // version counts as newer as soon as its text differs.
    if (!r)
        return server.trimmed() != running.trimmed();
    return *s > *r; // lexicographic over the numbers
}

QString installLink(const QString& manifest)
{
    return QStringLiteral("itms-services://?action=download-manifest&url=") +
           QString::fromLatin1(QUrl::toPercentEncoding(manifest));
}

} // namespace shell
