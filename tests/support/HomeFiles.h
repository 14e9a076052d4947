#pragma once
// Files a test writes: into its app home (AppTest gives each test its own), and
// a small movie any media backend can play.

#include "platform/core/AppHome.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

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

//! Every folder (other than 0700) and file (other than 0600) below `root`,
//! each as "<mode in octal> <path below root>"; empty when the whole tree is
//! the owner's alone. Links are not followed.
inline QStringList entriesNotOwnerOnly(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        const unsigned mode = st.st_mode & 07777;
        if (mode != (S_ISDIR(st.st_mode) ? 0700u : 0600u))
            out << QString::number(mode, 8) + u' ' + QDir(root).relativeFilePath(path);
    }
    return out;
}

//! A motion-JPEG AVI of `frames` frames, one colour each.
inline QByteArray mjpegAvi(int width, int height, int frames, int fps)
{
    auto u32 = [](QByteArray& b, quint32 v) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    };
    auto u16 = [](QByteArray& b, quint16 v) {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    };
    auto chunk = [&](const char* id, const QByteArray& data) {
        QByteArray c(id, 4);
        u32(c, quint32(data.size()));
        c += data;
        if (data.size() % 2)
            c.append('\0');
        return c;
    };
    auto list = [&](const char* type, const QByteArray& data) { return chunk("LIST", QByteArray(type, 4) + data); };
    QByteArray avih;
    for (quint32 v : {quint32(1000000 / fps), 0u, 0u, 0x10u /* has index */, quint32(frames), 0u, 1u, 0u,
                      quint32(width), quint32(height), 0u, 0u, 0u, 0u})
        u32(avih, v);
    QByteArray strh("vidsMJPG", 8);
    for (quint32 v : {0u, 0u /* priority, language */, 0u, 1u, quint32(fps), 0u, quint32(frames), 0u, 0xFFFFFFFFu, 0u})
        u32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)})
        u16(strh, v);
    QByteArray strf;
    u32(strf, 40);
    u32(strf, quint32(width));
    u32(strf, quint32(height));
    u16(strf, 1);
    u16(strf, 24);
    strf += QByteArray("MJPG", 4);
    for (quint32 v : {quint32(width * height * 3), 0u, 0u, 0u, 0u})
        u32(strf, v);
    QByteArray movi, index;
    for (int i = 0; i < frames; ++i) {
        QImage frame(width, height, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv((i * 70) % 360, 200, 220));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPEG", 80);
        index += QByteArray("00dc", 4);
        u32(index, 0x10); // key frame
        u32(index, quint32(4 + movi.size()));
        u32(index, quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray header =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    return chunk("RIFF", QByteArray("AVI ", 4) + header + list("movi", movi) + chunk("idx1", index));
}

} // namespace testsupport
