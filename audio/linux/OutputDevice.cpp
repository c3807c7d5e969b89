// OutputDevice.cpp: the default output device, opened quietly.
#include "OutputDevice.h"

#include <dlfcn.h>

#include <AL/alext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The ALSA library's error handler type; its header is not needed for one call.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Whether ALSOFT_LOGLEVEL was set before we quieted the library.
bool userWantsLibraryLog() {
    static const bool wants = [] {
        const char* level = std::getenv("ALSOFT_LOGLEVEL");
        return level != nullptr && level[0] != '\0';
    }();
    return wants;
}

}  // namespace

void prepareSoundOutput() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (userWantsLibraryLog()) return;
        // Read once, when the library first initialises.
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        // The sound library loads the ALSA library itself; loaded here first, the
        // library is shared and keeps the handler. Kept loaded for the process's life.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (alsa == nullptr) return;
        auto setHandler = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler != nullptr) setHandler(ignoreAlsaError);
    });
}

namespace {

// Changing the environment is only safe while no other thread may read it: at start-up,
// before main, rather than on whichever thread first opens a device.
[[maybe_unused]] const bool g_preparedAtStart = (prepareSoundOutput(), true);

}  // namespace

ALCdevice* openSoundOutputDevice() {
    prepareSoundOutput();
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            std::fprintf(stderr, "audio: no sound output device could be opened; sound is off%s\n",
                         userWantsLibraryLog() ? "" : " (ALSOFT_LOGLEVEL=2 shows why)");
            std::fflush(stderr);
        }
    }
    return device;
}

ALCdevice* reopenSoundOutputDevice() {
    prepareSoundOutput();
    return alcOpenDevice(nullptr);
}

namespace {

std::atomic<bool (*)(void*)> g_connectedProbe{nullptr};

}  // namespace

bool soundOutputDeviceConnected(ALCdevice* device) {
    if (device == nullptr) return false;
    if (bool (*probe)(void*) = g_connectedProbe.load()) return probe(device);
    if (alcIsExtensionPresent(device, "ALC_EXT_disconnect") != ALC_TRUE) return true;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected != ALC_FALSE;
}

void setSoundOutputConnectedProbe(bool (*probe)(void* device)) { g_connectedProbe.store(probe); }

namespace {

std::mutex g_lossMutex;
int g_lossesTold = 0;
bool g_reopenTold = false;  // for the last loss told

}  // namespace

int soundOutputLossesTold() {
    std::lock_guard<std::mutex> lock(g_lossMutex);
    return g_lossesTold;
}

void reportSoundOutputLost(int lossesTold, bool reopened) {
    std::lock_guard<std::mutex> lock(g_lossMutex);
    if (lossesTold >= g_lossesTold) {
        // Opened after every loss told so far: a new one.
        ++g_lossesTold;
        g_reopenTold = reopened;
    } else if (reopened && !g_reopenTold && lossesTold == g_lossesTold - 1) {
        g_reopenTold = true;
    } else {
        return;
    }
    if (reopened) {
        std::fprintf(stderr, "audio: the sound output device was lost; sound plays on the default device again\n");
    } else {
        std::fprintf(stderr, "audio: the sound output device was lost and no other could be opened; "
                             "sound is off until one can\n");
    }
    std::fflush(stderr);
}
