#include "foundation/voice/TSVoiceConverter.h"

#include "foundation/voice/AmrFileCodec.h"

#include <QFile>

namespace {
//! A conversion that failed (a full disk among others) leaves no part of its
//! file, so nothing half written is sent or played.
int converted(int frames, const QString& savePath)
{
    if (frames > 0)
        return 0;
    QFile::remove(savePath);
    return 1;
}
} // namespace

int TSVoiceConverter::wavToAmr(const QString& wavPath, const QString& amrSavePath)
{
    return converted(TS_EncodeWAVEFileToAMRFile(QFile::encodeName(wavPath).constData(),
                                                QFile::encodeName(amrSavePath).constData(), 1, 16),
                     amrSavePath);
}

int TSVoiceConverter::amrToWav(const QString& amrPath, const QString& wavSavePath)
{
    return converted(TS_DecodeAMRFileToWAVEFile(QFile::encodeName(amrPath).constData(),
                                                QFile::encodeName(wavSavePath).constData()),
                     wavSavePath);
}

bool TSVoiceConverter::isAMRFile(const QString& filePath)
{
    return ::isAMRFile(QFile::encodeName(filePath).constData()) == 1;
}

bool TSVoiceConverter::isMP3File(const QString& filePath)
{
    return ::isMP3File(QFile::encodeName(filePath).constData()) == 1;
}
