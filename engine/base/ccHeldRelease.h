// ccHeldRelease.h: the release of an object that a holder (an array, a
// dictionary, a set, a node's user object) gives up.
#ifndef ENGINE_BASE_CCHELDRELEASE_H
#define ENGINE_BASE_CCHELDRELEASE_H

class CCObject;

// Releases object. A release made while another one of these is under way
// waits until that one is over: destroying a chain of holders, each holding
// the next (a script may build one of any length), then takes a loop and not
// a recursion as deep as the chain, which would overflow the stack. Every
// release is made before the outermost call returns. Null does nothing.
void ccReleaseHeld(CCObject* object);

#endif
