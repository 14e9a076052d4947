#include "foundation/voice/TSVoiceConverter.h"

#include "foundation/voice/AmrFileCodec.h"

#include <QFile>

int TSVoiceConverter::wavToAmr(const QString& wavPath, const QString& amrSavePath)
{
    const int frames = TS_EncodeWAVEFileToAMRFile(QFile::encodeName(wavPath).constData(),
                                                  QFile::encodeName(amrSavePath).constData(), 1, 16);
    return frames > 0 ? 0 : 1;
}

int TSVoiceConverter::amrToWav(const QString& amrPath, const QString& wavSavePath)
{
    const int frames = TS_DecodeAMRFileToWAVEFile(QFile::encodeName(amrPath).constData(),
                                                  QFile::encodeName(wavSavePath).constData());
    return frames > 0 ? 0 : 1;
}

bool TSVoiceConverter::isAMRFile(const QString& filePath)
{
    return ::isAMRFile(QFile::encodeName(filePath).constData()) == 1;
}

bool TSVoiceConverter::isMP3File(const QString& filePath)
{
    return ::isMP3File(QFile::encodeName(filePath).constData()) == 1;
}
