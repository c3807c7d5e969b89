// BenchSprite.h: a sprite-like node class for the script call benchmark: a
// subclass two levels below CCNode, so setPosition is found by inheritance.
#ifndef BENCH_SCRIPTING_BENCHSPRITE_H
#define BENCH_SCRIPTING_BENCHSPRITE_H

#include "nodes/CCNodeRGBA.h"

class BenchSprite : public CCNodeRGBA {
public:
    static BenchSprite* create() {
        BenchSprite* sprite = new BenchSprite();
        sprite->init();
        sprite->autorelease();
        return sprite;
    }
};

#endif
