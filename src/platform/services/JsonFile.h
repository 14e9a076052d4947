#pragma once

#include <QJsonObject>
#include <QString>

namespace platform::services {

//! Small JSON state files of the service stand-ins, kept in the app home.
//!
//! readJsonObject: the object stored at `path`; an empty object when there is
//! no file. A file that is too large or not a JSON object is set aside by the
//! stores' rule (platform/core/StoreFile.h: under its time, the newest three
//! kept) and logged, so nothing is lost and the caller starts anew; one that
//! cannot be moved is not written over in this run.
QJsonObject readJsonObject(const QString& path, qint64 maxBytes = 4 * 1024 * 1024);
//! Writes atomically, owner-only (0600), creating the folder (0700).
bool writeJsonObject(const QString& path, const QJsonObject& object);

} // namespace platform::services
