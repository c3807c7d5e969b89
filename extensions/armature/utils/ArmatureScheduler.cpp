// ArmatureScheduler.cpp: the director's scheduler for the armature runtime.
#include "armature/utils/ArmatureScheduler.h"

#include "director/CCDirector.h"

CCScheduler* armatureScheduler() {
    return CCDirector::sharedDirector()->getScheduler();
}
