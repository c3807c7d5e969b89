// OggVorbisCheck.h: whether an Ogg Vorbis file's headers decode, and end soon
// enough, before the sound-file library is given the file.
#ifndef AUDIO_LINUX_OGGVORBISCHECK_H
#define AUDIO_LINUX_OGGVORBISCHECK_H

// Why an Ogg file is not handed to the sound-file library, for the log, or null
// when it may be. The library takes an Ogg stream for Vorbis when its first
// page begins with the identification header's signature; such a stream is
// refused as "damaged Ogg Vorbis data" when its first packet is not that
// header, or its three headers are not all there (a download cut short) or do
// not decode: the library fails to open it and on that failure leaks the
// decoder's set-up block. It is refused as "Ogg Vorbis headers over 8 MiB" when
// the headers do not end within kCDMaxOggVorbisHeaderBytes of the file's start
// (a huge comment block, or a header that never ends): the check reads no
// further, and the library, which would read them whole, never sees them. Any
// other file (not Ogg, another codec in Ogg, unreadable) is left to the
// library, as is a Vorbis stream whose headers decode within the bound.
const char* CDOggVorbisHeaderProblem(const char* path);

// The same for a file the sound-file library opened, from what it reports
// (its format word and its length in frames): an Ogg Vorbis stream whose end
// it cannot find, a file cut short after its headers or with its last page
// broken, is "damaged Ogg Vorbis data" too. The library gives such a file an
// unknown length (the largest count) and decodes what the cut left, if any.
const char* CDOggVorbisLengthProblem(int format, long long frames);

// True when path names a regular file. Nothing else (a folder, a pipe, a
// device) is opened as a sound file: opening a pipe that no one writes to
// waits for ever.
bool CDIsRegularSoundFile(const char* path);

#endif  // AUDIO_LINUX_OGGVORBISCHECK_H
