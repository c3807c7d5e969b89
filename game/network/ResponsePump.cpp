// ResponsePump.cpp: the per-frame delivery of the server connection's replies.
#include "network/ResponsePump.h"

#include "director/CCDirector.h"
#include "network/SocketConnection.h"
#include "scheduler/CCScheduler.h"

// Keeps a single pump object registered with the director's scheduler, whose update call hands the
// received frames to the connection's response array. arm may be called repeatedly: it creates the
// pump on first use and moves it when the scheduler has changed.
ResponsePump* ResponsePump::s_pump = nullptr;

ResponsePump::ResponsePump() : m_scheduler(nullptr) {}

ResponsePump::~ResponsePump() {
    if (m_scheduler != nullptr) {
        m_scheduler->release();
    }
}

void ResponsePump::arm() {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    CCScheduler* scheduler = director != nullptr ? director->getScheduler() : nullptr;
    if (scheduler == nullptr) {
        return;
    }
    if (s_pump == nullptr) {
        s_pump = new ResponsePump();
    }
    if (s_pump->m_scheduler != scheduler) {
        if (s_pump->m_scheduler != nullptr) {
            // The reference held since the earlier arm keeps the old scheduler valid for this
            // call, even if the director has dropped it.
            s_pump->m_scheduler->unscheduleUpdateForTarget(s_pump);
            s_pump->m_scheduler->release();
        }
        scheduler->retain();
        s_pump->m_scheduler = scheduler;
    }
    // Does nothing when the pump is scheduled there already.
    scheduler->scheduleUpdateForTarget(s_pump, kCCPrioritySystem, false);
}

void ResponsePump::update(float) {
    SocketConnection::deliverReceived();
}
