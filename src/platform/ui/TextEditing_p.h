#pragma once

#include <QString>

namespace ui {

//! The edit that turned `before` into `after`: the replaced range of `before`
//! (position, length) and the text put there (one contiguous change).
struct TextEdit {
    int position = 0;
    int length = 0;
    QString replacement;
};

inline TextEdit diffText(const QString& before, const QString& after)
{
    int prefix = 0;
    const int maxPrefix = qMin(before.size(), after.size());
    while (prefix < maxPrefix && before[prefix] == after[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
           && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // Keep surrogate pairs whole.
    if (prefix > 0 && prefix < before.size() && before[prefix].isLowSurrogate())
        --prefix;
    TextEdit e;
    e.position = prefix;
    e.length = int(before.size()) - prefix - suffix;
    e.replacement = after.mid(prefix, after.size() - prefix - suffix);
    return e;
}

} // namespace ui
