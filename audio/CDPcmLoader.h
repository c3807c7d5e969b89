// CDPcmLoader.h: whole-file readers that turn a sound file into PCM data for a buffer.
#ifndef AUDIO_CDPCMLOADER_H
#define AUDIO_CDPCMLOADER_H

#include <cstddef>

// Sample files arrive with game updates; no file's samples may take more than this.
constexpr std::size_t kCDMaxPcmBytes = 64u * 1024u * 1024u;
// An Ogg Vorbis file's three header packets must end within this many bytes of its
// start. The sound-file library reads them whole before any sample, and what it holds
// and the time it takes grow with them (a comment block of many short comments costs
// it about twelve times its length): with the bound, neither depends on the file.
constexpr long kCDMaxOggVorbisHeaderBytes = 8L * 1024 * 1024;

// Each returns a block allocated with malloc (the caller frees it) or null. The out
// values (bytes, kCDFormat..., rate in hertz) are written only on success.

// ".wav" in any letter case, or no extension: the PCM reader; anything else the converting one.
void* CDLoadPcmForOpenAL(const char* path, int* outDataSize, int* outFormat, int* outSampleRate);
// Little-endian linear PCM of 8 or 16 bits, mono or stereo, read as stored.
void* CDLoadPcmFromAudioFile(const char* path, int* outDataSize, int* outFormat, int* outSampleRate);
// Any decodable mono or stereo file, converted to 16-bit samples.
void* CDLoadPcmFromExtAudioFile(const char* path, int* outDataSize, int* outFormat, int* outSampleRate);

// Whether CDLoadPcmForOpenAL takes the PCM reader for this path.
bool CDPcmPathSelectsAudioFileReader(const char* path);

// What is wrong with a sound file that failed to load, for the log: "not found",
// "damaged Ogg Vorbis data" (cut short, or broken headers or end), "Ogg Vorbis
// headers over 8 MiB" (see kCDMaxOggVorbisHeaderBytes), "not a sound file"
// (nothing the sound-file library can open), "no samples" (a header and no
// sound after it), "more than 64 MiB of samples"
// (see kCDMaxPcmBytes) or "unsupported format" (it opens, but its kind of data
// or its header is refused).
const char* CDSoundFileProblem(const char* path);
// The same for an effect: null when CDLoadPcmForOpenAL takes the file after all,
// so that the load failed elsewhere (no output device, for instance).
const char* CDPcmLoadFailure(const char* path);

#endif  // AUDIO_CDPCMLOADER_H
