// ResponsePump.h: moves what the server connection received into its response
// array once a frame, on the main thread.
#ifndef GAME_NETWORK_RESPONSEPUMP_H
#define GAME_NETWORK_RESPONSEPUMP_H

#include "base/CCObject.h"

class CCScheduler;

// Scripts may keep the response array and poll its count from their
// scheduled functions without asking for the array again. The pump runs on
// the director's scheduler at system priority, so the replies of a frame are
// in the array before any scheduled function of that frame runs. One pump
// serves every connection; it lives for the process.
class ResponsePump : public CCObject {
public:
    // Schedules the pump on the running director's scheduler, unless it runs
    // there already; it follows the director to a new scheduler and comes back
    // after an unscheduleAll. Without a director nothing is scheduled (the
    // connection's getters still collect what arrived).
    static void arm();

    void update(float dt) override;

private:
    ResponsePump();
    ~ResponsePump() override;

    // Retained while the pump is scheduled on it.
    CCScheduler* m_scheduler;

    static ResponsePump* s_pump;
};

#endif
