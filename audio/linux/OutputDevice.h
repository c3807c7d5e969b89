// OutputDevice.h: opening the sound library's default output device without flooding
// the log when there is no sound card.
#ifndef AUDIO_LINUX_OUTPUTDEVICE_H
#define AUDIO_LINUX_OUTPUTDEVICE_H

#include <AL/alc.h>

// Readies the sound library's logging; done once, at start-up, before main.
// Unless ALSOFT_LOGLEVEL asks for the library's own messages, it and the ALSA library
// under it stay quiet: without a sound card they print a screenful of errors for what
// is one fact.
void prepareSoundOutput();

// The default output device, or null. The first failure in the process logs one line
// saying that sound is off.
ALCdevice* openSoundOutputDevice();

#endif
