// LuaAudioShims.h: the audio facade under the name the scripts know it by.
#ifndef SCRIPTING_LUA_BINDINGS_LUAAUDIOSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAAUDIOSHIMS_H

#include "SimpleAudioEngine.h"

using GameAudio::SimpleAudioEngine;

#endif
