#pragma once

// The file codec between the WAV files of the recorder and player and the
// AMR-NB single-channel storage format voice messages travel in. Speech
// coding is opencore-amr's; this streams one 20 ms frame (160 samples) at a
// time over standard C file streams. Paths are native (UTF-8) byte strings.

#include <cstdio>

//! Samples per AMR frame, and the largest frame in bytes (mode 7, header included).
constexpr int kPCMFrameSize = 160;
constexpr int kMaxAMRFrameSize = 32;
constexpr const char kAMRMagic[] = "#!AMR\n";
constexpr int kAMRMagicSize = 6;

//! The longest voice message decoded: 5 minutes of 20 ms frames (a 4.8 MB
//! WAV). A stream that would decode past it is refused like an unreadable one,
//! so a small file of one-byte no-data frames cannot fill the disk.
constexpr int kMaxDecodedFrames = 5 * 60 * 50;

//! Encodes a WAV file of `nChannels` (1 or 2) channels of `nBitsPerSample`
//! (8 or 16) bits to AMR in the 12.2 kbit/s mode. The number of frames
//! written; 0 when a file cannot be opened or written.
int TS_EncodeWAVEFileToAMRFile(const char* pchWAVEFilename, const char* pchAMRFileName, int nChannels,
                               int nBitsPerSample);
//! Decodes an AMR file to an 8 kHz, 16-bit mono WAV file. The number of
//! frames decoded; 0 when the input cannot be opened, lacks the magic or holds
//! more than kMaxDecodedFrames frames, or the output cannot be opened or written.
int TS_DecodeAMRFileToWAVEFile(const char* pchAMRFileName, const char* pchWAVEFilename);
//! 1 when the file starts with "#!AMR\n", else 0.
int isAMRFile(const char* filePath);
//! 1 when the file starts with "ID3", else 0.
int isMP3File(const char* filePath);

//! The same on open streams (the input is read from its start, the magic of
//! an AMR input included; the output is written from its start and must be
//! seekable).
int TS_EncodeWAVEStreamToAMRStream(std::FILE* wav, std::FILE* amr, int nChannels, int nBitsPerSample);
int TS_DecodeAMRStreamToWAVEStream(std::FILE* amr, std::FILE* wav);

//! One row of the AMR-NB mode table.
struct AMREncodeMode {
    int bitRate;   //!< bit/s
    int frameSize; //!< bytes, header included
};
//! The eight speech modes, 4.75 to 12.2 kbit/s.
extern const AMREncodeMode amrEncodeMode[8];

int myround(double x);
//! Frame size in bytes (header included) for a frame header byte: the mode
//! table for modes 0 to 7, 6 for a silence descriptor (8), 1 for no data
//! (15); 0 for the reserved modes 9 to 14, which carry no size.
int caclAMRFrameSize(unsigned char frameHeader);
