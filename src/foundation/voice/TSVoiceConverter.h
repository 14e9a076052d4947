#pragma once

#include <QString>

//! Class operations over the AMR file codec. Results follow the codec's
//! callers: 0 is success (at least one frame written), 1 failure.
class TSVoiceConverter {
public:
    static int wavToAmr(const QString& wavPath, const QString& amrSavePath);
    static int amrToWav(const QString& amrPath, const QString& wavSavePath);
    static bool isAMRFile(const QString& filePath);
    static bool isMP3File(const QString& filePath);
};
