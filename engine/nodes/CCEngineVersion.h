// CCEngineVersion.h: the engine's version text, published by the configuration.
#ifndef ENGINE_NODES_CCENGINEVERSION_H
#define ENGINE_NODES_CCENGINEVERSION_H

// "2.2.0".
const char* engineVersion();

#endif
