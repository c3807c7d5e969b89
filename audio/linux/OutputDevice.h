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

// The default output device in place of a lost one, or null; logs nothing (see
// reportSoundOutputLost).
ALCdevice* reopenSoundOutputDevice();

// Whether the device still reaches its output (headphones unplugged, the sound server
// restarted: ALC_EXT_disconnect). A device that cannot tell counts as connected.
bool soundOutputDeviceConnected(ALCdevice* device);
// In place of the library's answer above, for tests; null restores it.
void setSoundOutputConnectedProbe(bool (*probe)(void* device));

// The losses told so far. An owner notes it when it opens its device and gives it to
// reportSoundOutputLost when it finds that device lost.
int soundOutputLossesTold();
// Logs what became of a lost device, opened when `lossesTold` losses had been told:
// reopened (the default device plays again) or not (none could be opened; tried again
// later). The effects and the music each find the same loss, maybe far apart: it is
// told once, and once more when a device comes after a failure was told.
void reportSoundOutputLost(int lossesTold, bool reopened);

// How often an owner whose device was lost tries to open another.
constexpr double kSoundOutputRetrySeconds = 0.5;

#endif
