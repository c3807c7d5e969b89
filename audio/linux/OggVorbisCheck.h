// OggVorbisCheck.h: whether an Ogg Vorbis file's headers decode, before the
// sound-file library is given the file.
#ifndef AUDIO_LINUX_OGGVORBISCHECK_H
#define AUDIO_LINUX_OGGVORBISCHECK_H

// True when the file is an Ogg stream that is damaged: its first packet cannot
// be read, or its first logical stream is Vorbis and the three header packets
// (identification, comments, set-up) are not all there and decodable (a
// download cut short, or damaged data). The sound-file
// library fails to open such a file, and on that failure it leaks the
// decoder's set-up block, so such a file is never handed to it. Any other file
// (not Ogg, another codec in Ogg, unreadable) answers false and is left to the
// library, as is a Vorbis stream whose headers decode.
bool CDOggVorbisHeadersDamaged(const char* path);

// True when path names a regular file. Nothing else (a folder, a pipe, a
// device) is opened as a sound file: opening a pipe that no one writes to
// waits for ever.
bool CDIsRegularSoundFile(const char* path);

#endif  // AUDIO_LINUX_OGGVORBISCHECK_H
