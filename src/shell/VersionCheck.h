#pragma once

#include <QString>

namespace shell {

//! Whether `server` names a version strictly newer than `running`: both read
//! as dotted numbers ("2.10" > "2.9", "1.09" == "1.9", "2.0" == "2"); a
//! missing, empty or unreadable server version is never newer.
bool isNewerVersion(const QString& server, const QString& running);

//! The over-the-air install link of a manifest address:
//! "itms-services://?action=download-manifest&url=" and the address, percent-escaped.
QString installLink(const QString& manifest);

} // namespace shell
