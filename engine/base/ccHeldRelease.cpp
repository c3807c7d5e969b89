// ccHeldRelease.cpp: releases of held objects, made one after the other.
#include "base/ccHeldRelease.h"

#include <deque>

#include "base/CCObject.h"

void ccReleaseHeld(CCObject* object) {
    if (object == nullptr) return;
    // Per thread: the armature loader thread builds and drops records of its own.
    thread_local bool releasing = false;
    thread_local std::deque<CCObject*> waiting;
    if (releasing) {
        waiting.push_back(object);
        return;
    }
    releasing = true;
    object->release();
    while (!waiting.empty()) {
        CCObject* next = waiting.front();
        waiting.pop_front();
        next->release();
    }
    releasing = false;
}
