#pragma once
// Files a test writes into its app home (AppTest gives each test its own).

#include "platform/core/AppHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

//! Writes `data` to the file `name` in the app home; its path.
inline QString writeHomeFile(const QString& name, const QByteArray& data)
{
    const QString path = QDir(platform::AppHome::root()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
    return path;
}

} // namespace testsupport
