// CCNodeStage.h: where a node stands on the stage (off it, entering, running,
// exiting) and the work its stage still owes (an exit, an exit start, a
// cleanup). Every node keeps one; nothing else keeps flags about it.
//
// An enter and an exit can nest: a handler run by one (a child's onEnter, the
// node's own onExit handler) may start the other on the same node. The nested
// states name what is under way then; each enter and exit takes a turn, and a
// walk whose turn was overtaken leaves the rest to the later one.
//
// States (running / enter under way / exit under way):
//   Off             no  no  no
//   Entering        no  yes no   its children enter; it runs once they have
//   Running         yes no  no
//   Reentering      yes yes no   entered again while it runs (a script's own
//                                onEnter), or a transition bringing in its scene
//   Exiting         no  no  yes  its exit handler, then its children's
//   ExitingEntering no  yes yes  exited before the enter under way was over
//
// Transitions, and who may ask for them:
//   beginEnter     any -> Entering, Running/Reentering -> Reentering; drops the
//                  due work                                     CCNode::enterNode
//   finishEnter    Entering/Reentering -> Running               CCNode::enterNode
//   beginExit      Off/Running/Exiting -> Exiting,
//                  Entering/Reentering/ExitingEntering -> ExitingEntering
//                                                               CCNode::onExit
//   finishExit     Exiting -> Off, ExitingEntering -> Entering  CCNode::onExit
//   holdEnter      Running -> Reentering while a transition enters its in
//   endHold        scene; endHold puts back the enter mark it had
//                                                 CCTransitionScene::onEnter
// Due work (state unchanged):
//   oweExit        taken off while entering: it exits when the enter is over
//                                     CCNode::leaveStage (removal, parent's exit)
//   takeExitDue    the enter is over: the owed exit, once   CCNode::enterNode
//   dropDueWork    put back while its enter is still under way: nothing is owed
//                                                           CCNode::enterChild
//   oweCleanup     cleaned up while its exit is under way or owed: the cleanup
//                  waits for the end of that exit     CCNode::cleanupAfterExit
//   takeCleanupDue the exit is over: the owed cleanup, once   CCNode::onExit
// Anyone may read the state (isRunning, isEntering, isExiting, isMidTurn,
// settlesChildren): the director's enterByScript, clipping nodes, transitions.
#ifndef ENGINE_NODES_CCNODESTAGE_H
#define ENGINE_NODES_CCNODESTAGE_H

class CCNode;
class CCTransitionScene;

class CCNodeStage {
public:
    enum State : unsigned char { kOff, kEntering, kRunning, kReentering, kExiting, kExitingEntering };

    State state() const { return m_state; }
    bool isRunning() const { return m_state == kRunning || m_state == kReentering; }
    bool isEntering() const { return m_state == kEntering || m_state == kReentering || m_state == kExitingEntering; }
    bool isExiting() const { return m_state == kExiting || m_state == kExitingEntering; }
    // In the middle of its enter or its exit.
    bool isMidTurn() const { return m_state != kOff && m_state != kRunning; }
    // An enter or exit under way that has not left it running will settle its
    // children's stage: it enters them (or passed them by) or takes them off.
    bool settlesChildren() const {
        return m_state == kEntering || m_state == kExiting || m_state == kExitingEntering;
    }
    // Whether a cleanup must wait: its exit is under way or owed.
    bool exitPending() const { return isExiting() || m_bExitDue; }

private:
    friend class CCNode;
    friend class CCTransitionScene;

    // Each returns the turn it takes; a walk whose turn is no longer current
    // was overtaken by a later enter or exit.
    unsigned int beginEnter();
    void finishEnter();
    unsigned int beginExit();
    void finishExit();
    bool isCurrent(unsigned int turn) const { return m_uTurns == turn; }

    // Returns the enter mark it had, for endHold.
    bool holdEnter();
    void endHold(bool hadEnterMark);

    void oweExit(bool startExit);
    // True once when an exit is owed; startExit says whether with its start.
    bool takeExitDue(bool* startExit);
    void dropDueWork();
    void oweCleanup() { m_bCleanupDue = true; }
    bool takeCleanupDue();

    static State compose(bool running, bool entering, bool exiting);

    State m_state = kOff;
    bool m_bExitDue = false;
    bool m_bExitStartDue = false;
    bool m_bCleanupDue = false;
    unsigned int m_uTurns = 0;
};

#endif  // ENGINE_NODES_CCNODESTAGE_H
