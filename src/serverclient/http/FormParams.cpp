/*
 * Keeps a form as a list of pairs without repeated keys and turns it into a percent-escaped body.
 * The constructor and the map-style setter both go through set, whose scan of the list keeps the
 * keys unique. encodeForm works on a sorted copy, so the bytes it makes do not depend on the order
 * of the set calls.
 */
#include "serverclient/http/FormParams.h"

#include <algorithm>

namespace serverclient {

FormParams::FormParams(std::initializer_list<QPair<QString, QString>> pairs)
{
    for (const auto& p : pairs)
        set(p.first, p.second);
}

void FormParams::set(const QString& key, const QString& value)
{
    // Stored texts are thus not null, so a null result of value means that the key is absent.
    const QString v = value.isNull() ? QStringLiteral("") : value;
    for (auto& item : items_) {
        if (item.first == key) {
            // Replaced in place: the key keeps its first position in pairs().
            item.second = v;
            return;
        }
    }
    items_.append({key, v});
}

bool FormParams::contains(const QString& key) const
{
    return std::any_of(items_.begin(), items_.end(), [&](const auto& p) { return p.first == key; });
}

QString FormParams::value(const QString& key) const
{
    for (const auto& item : items_)
        if (item.first == key)
            return item.second;
    return {};
}

void FormParams::remove(const QString& key)
{
    items_.removeIf([&](const auto& p) { return p.first == key; });
}

QList<QPair<QString, QString>> FormParams::sortedPairs() const
{
    QList<QPair<QString, QString>> sorted = items_;
    // Keys that differ only in case fall back to an exact comparison, which fixes their order:
    // "b", "a", "A" come out as "A", "a", "b".
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.first < b.first;
    });
    return sorted;
}

QByteArray percentEscape(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // char may be signed; without the cast a byte from 0x80 up could give a negative index
        // into hex.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_' || c == '.' || c == '\'' || c == '*' || c == ',' || c == '[' || c == ']';
        if (keep) {
            out.append(char(c));
        } else {
            out.append('%');
            // High half first: a space (0x20) becomes "%20".
            out.append(hex[c >> 4]);
            out.append(hex[c & 0x0F]);
        }
    }
    return out;
}

QByteArray encodeForm(const FormParams& params)
{
    QByteArray body;
    for (const auto& [key, value] : params.sortedPairs()) {
        if (!body.isEmpty())
            body.append('&');
        body.append(percentEscape(key));
        body.append('=');
        body.append(percentEscape(value));
    }
    return body;
}

} // namespace serverclient
