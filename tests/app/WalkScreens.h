#pragma once

// What the walks over every screen share: the sample arguments of the
// registry's names that take one.
#include <QString>

#include <map>

namespace apptest {

//! A sample argument from the demo data for the names that take one.
inline const std::map<QString, QString>& sampleArguments()
{
    static const std::map<QString, QString> samples{
        {"chat", "2001"},          {"groupchat", "g1"},        {"chatlocation", "2001"},
        {"groupdetail", "g1"},     {"publicgroup", "g1"},      {"groupsettings", "g1"},
        {"groupbans", "g1"},       {"vote", "v101"},              {"classcircle.person", "2001"},
    };
    return samples;
}

//! The name `registered` opens with (its sample argument filled in); null
//! when it takes an argument that has no sample.
inline QString openedName(const QString& registered)
{
    if (!registered.contains(u':'))
        return registered;
    const QString base = registered.section(u':', 0, 0);
    const auto it = sampleArguments().find(base);
    return it == sampleArguments().end() ? QString() : base + u':' + it->second;
}

} // namespace apptest
