// SceneStackNamedSequenceTest.cpp: named sequences of scene changes made by
// handlers, each of which once kept scenes behind or left the stage wrong.
#include "SceneStackHandlerSupport.h"

namespace {

// Drives the director through scripted scene changes and checks that no fault was recorded and
// nothing stays behind. A table pairs a sentence with a lambda, and one parameterised test runs
// each entry in a fresh fixture. The test shows a first scene for one frame, then the lambda asks
// for changes, hooks handlers and steps the frames itself. Changes asked with no frame between
// them are still pending together, so the placing of the frame calls is part of a sequence. The
// event strings give the order in which a scene entered, exited and was cleaned up. Cases that set
// the global hook or the script engine reset it before they return.
struct NamedCase {
    const char* name;
    // Called with one scene on the stack, already entered. The fixture comes in as an argument
    // because a lambda in a table is not a member of it.
    std::function<void(SceneStackHandlerTest&)> run;
    // When true, the test calls end() straight after run, with no settling, so the last frame
    // count in run decides how far a transition has got by then. Two of these cases also end the
    // director from a handler.
    bool endsRunning;  // the director ends in the middle of it
};


// Sequences that each once kept scenes, or their animated layers, for the rest
// of the run, or left them holding the director's objects at its end, or left
// the stage in a state the checker refuses.
const NamedCase kNamedCases[] = {
    {"a fade popped by the scene it brings in",
     [](SceneStackHandlerTest& t) {
         // on() returns the scene, so a handler can be hooked where the scene is made. This one
         // runs inside the scene's enter, while the fade is still the top of the stack, so the pop
         // takes off the fade itself.
         StageScene* in = stage()->on(kEnter, [] { pop(); });
         push(fade(in));
         t.frames(10);
     },
     false},
    {"a scene pushed over a moving transition when the game ends",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage()->on(kEnter, [] { push(stage()); });
         push(moveIn(in));
         t.frames(3);
     },
     true},
    {"a transition covered half-way, then brought back by a pop",
     [](SceneStackHandlerTest& t) {
         replace(moveIn(stage()));
         t.frames(3);
         // The first scene was replaced, so the stack is the transition with this scene over it.
         // The pop below must bring back a transition stopped part-way and let it finish.
         push(stage());
         t.frames(2);
         pop();
         t.frames(10);
     },
     false},
    {"a pop and a push in one frame",
     [](SceneStackHandlerTest& t) {
         push(stage());
         t.frames(2);
         // No frame passes between the pop and the push: the stack ends as deep as it was, but
         // with another scene on top.
         pop();
         push(stage());
         t.frames(2);
     },
     false},
    {"the outgoing scene pops the transition as it starts",
     [](SceneStackHandlerTest& t) {
         // The cast holds because the test starts with a stage() scene and nothing has replaced it
         // yet. It would not hold while a transition is the running scene.
         StageScene* root = static_cast<StageScene*>(t.running());
         // Exit start reaches the old scene while the fade is taking the stage, so this drops a
         // transition that is still in the middle of starting.
         root->on(kExitStart, [] { popToRoot(); });
         push(fade(stage()));
         t.frames(10);
     },
     false},
    // A double tap: the scene asked last wins, each scene enters once.
    {"a second transition asked while the first runs",
     [](SceneStackHandlerTest& t) {
         StageScene* first = stage();
         StageScene* second = stage();
         replace(fade(first));
         t.frames(2);
         replace(fade(second));
         t.frames(12);
         EXPECT_EQ(t.running(), second);
         // No enterDone, and so no exitStart either: the second fade took the stage while this
         // scene was still coming in.
         EXPECT_EQ(first->life().events, "enter exit cleanup");
     },
     false},
    {"two transitions asked in one frame",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         StageScene* first = stage();
         StageScene* second = stage();
         replace(fade(first));
         replace(fade(second));
         t.frames(12);
         EXPECT_EQ(t.running(), second);
         // Replaced before a frame could show it, the scene never enters, yet it still gets its
         // one cleanup.
         EXPECT_EQ(first->life().events, "cleanup");
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
    {"two transitions pushed, one popped",
     [](SceneStackHandlerTest& t) {
         StageScene* first = stage();
         push(fade(first));
         t.frames(2);
         // The first fade stays in the stack, covered after two frames. The pop uncovers it, and
         // the frames after that let it finish and hand the stage to its scene, which must not
         // have been cleaned up in between.
         push(fade(stage()));
         t.frames(12);
         pop();
         t.frames(12);
         EXPECT_EQ(t.running(), first);
         EXPECT_EQ(first->life().cleanups, 0);
     },
     false},
    // A transition started by the scene a transition brings in, as it enters.
    {"a fade asked by the in scene's enter handler",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         // The replace is asked while the move is on top of the stack, so it takes off the move
         // that is bringing this scene in, and the scene goes with it.
         StageScene* in = stage()->on(kEnter, [last] { replace(fade(last)); });
         replace(moveIn(in));
         t.frames(14);
         EXPECT_EQ(t.running(), last);
         EXPECT_FALSE(in->isRunning());
     },
     false},
    {"a push asked by the in scene's enter handler",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         // Unlike a replace, the push leaves the fade in the stack below. After the pop, the
         // fade's scene must therefore be the one running.
         StageScene* in = stage()->on(kEnter, [last] { push(moveIn(last)); });
         push(fade(in));
         t.frames(14);
         EXPECT_EQ(t.running(), last);
         pop();
         t.frames(10);
         EXPECT_EQ(t.running(), in);
     },
     false},
    // A scene dropped by an exit handler never enters.
    {"the outgoing scene's exit handler replaces the scene asked for",
     [](SceneStackHandlerTest& t) {
         StageScene* dropped = stage();
         StageScene* menu = stage();
         // The exit handler runs during the switch to the scene asked for, which is on the stack
         // but has not entered. The replace takes it off there, so its only event is its cleanup.
         static_cast<StageScene*>(t.running())->on(kExit, [menu] { replace(menu); });
         replace(dropped);
         t.frames(1);
         EXPECT_EQ(t.running(), menu);
         EXPECT_EQ(dropped->life().events, "cleanup");
     },
     false},
    {"a popped scene's exit handler replaces the scene under it",
     [](SceneStackHandlerTest& t) {
         StageScene* under = static_cast<StageScene*>(t.running());
         StageScene* menu = stage();
         push(stage()->on(kExit, [menu] { replace(menu); }));
         t.frames(2);
         pop();
         t.frames(1);
         EXPECT_EQ(t.running(), menu);
         // The one enter is from the start of the test. When the handler runs, this scene is
         // already the top of the stack again, and it is replaced before it can enter a second
         // time.
         EXPECT_EQ(under->life().enters, 1);
     },
     false},
    {"a popped scene's exit handler pops again",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         StageScene* middle = stage();
         push(middle);
         // The middle scene needs this frame to enter before it is covered; otherwise its events
         // would be a cleanup alone.
         t.frames(1);
         push(stage()->on(kExit, [] { pop(); }));
         t.frames(1);
         pop();
         t.frames(1);
         EXPECT_EQ(t.running(), root);
         // A single enter shows that the second pop took this scene off before the first one could
         // bring it back.
         EXPECT_EQ(middle->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
    // Replaced by itself, a scene starts afresh.
    {"the running scene replaced by itself",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         CCNode* layer = static_cast<CCNode*>(root->getChildren()->objectAtIndex(0));
         // Kept for its address only: the restart stops this action, so the pointer is compared
         // and never followed.
         CCAction* spin = layer->getActionByTag(kSpinTag);
         restart();
         t.frames(1);
         // One object lives twice: its cleanup has to come before the second enter, or it would
         // stop what that enter starts.
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup enter enterDone");
         EXPECT_NE(layer->getActionByTag(kSpinTag), spin);
         // A layer that kept the actions of its first life would count more than two here.
         EXPECT_EQ(layer->numberOfRunningActions(), 2u);
     },
     false},
    // Back to the title from a pushed screen.
    {"a pop to the root exits the running scene once",
     [](SceneStackHandlerTest& t) {
         // Covered in the same frame, this scene never enters. It makes the stack three deep, so
         // popToRoot has more than the running scene to drop.
         push(stage());
         StageScene* top = stage();
         push(top);
         t.frames(2);
         popToRoot();
         t.frames(2);
         EXPECT_EQ(top->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
    // What a cleanup handler starts on the scene that is going keeps nothing.
    {"a cleanup handler runs an action on the scene being popped",
     [](SceneStackHandlerTest& t) {
         push(stage()->on(kCleanup, [] {
             // During the cleanup the scene being popped is still the running one. The action
             // repeats for ever and so never finishes; the action manager would hold its target
             // until something removes the action.
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         }));
         t.frames(2);
         pop();
         t.frames(2);
     },
     false},
    // Restarted, a scene whose cleanup handler asks for other scenes stays on
    // the stack, cleaned up, under them; what that handler ran on it goes when
    // it leaves the stack.
    {"a restarted scene's cleanup handler asks for other scenes and runs an action on it",
     [](SceneStackHandlerTest& t) {
         StageScene* restarted = stage();
         push(restarted);
         t.frames(2);
         restarted->on(kCleanup, [] {
             push(stage());
             // This takes the place of the scene pushed just above, which never enters, so one
             // scene ends up over the restarted one.
             replace(stage());
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         });
         restart();
         t.frames(2);
         EXPECT_NE(t.running(), restarted);
     },
     false},
    {"a restarted scene's cleanup handler pops it and runs an action on it",
     [](SceneStackHandlerTest& t) {
         StageScene* restarted = stage();
         push(restarted);
         t.frames(2);
         restarted->on(kCleanup, [] {
             // The pop takes off the very scene that is being restarted, so the restart must not
             // enter it again; the first scene comes back instead.
             pop();
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         });
         restart();
         t.frames(2);
         EXPECT_NE(t.running(), restarted);
     },
     false},
    {"a cleanup handler runs an action on the scene popped to the root",
     [](SceneStackHandlerTest& t) {
         push(stage());
         push(stage()->on(kCleanup, [] {
             theDirector()->getRunningScene()->runAction(CCRepeatForever::create(CCRotateBy::create(1, 1)));
         }));
         t.frames(2);
         popToRoot();
         t.frames(2);
     },
     false},
    // ATTACK
    {"one scene in two transitions one after the other",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         replace(fade(in));
         t.frames(2);
         // Both transitions hold the same scene: the one that leaves exits it, and the one that
         // arrives has to enter it.
         replace(fade(in));
         t.frames(14);
         EXPECT_EQ(t.running(), in);
     },
     false},
    {"one scene in two transitions in one frame",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         replace(fade(in));
         // The fade is dropped before it enters, while the move that takes its place already holds
         // the same scene.
         replace(moveIn(in));
         t.frames(14);
         EXPECT_EQ(t.running(), in);
     },
     false},
    // The scene's layer, as it exits with the first transition, asks for
    // another scene, dropping the second transition and with it the scene.
    {"a layer's exit handler drops the scene it is part of",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         StageScene* other = stage();
         // The second replace makes the first fade exit, then its scene, then this layer. The
         // handler therefore runs inside the switch, when the second fade is on the stack but has
         // not entered.
         in->layer()->on(kExit, [other] { replace(other); });
         replace(fade(in));
         t.frames(2);
         replace(fade(in));
         t.frames(14);
         EXPECT_EQ(t.running(), other);
         // Held by two transitions, the scene is still cleaned up once, and the dropped one never
         // enters it.
         EXPECT_EQ(in->life().events, "enter exit cleanup");
     },
     false},
    {"one scene pushed twice then popped once",
     [](SceneStackHandlerTest& t) {
         StageScene* twice = stage();
         push(twice);
         push(twice);
         t.frames(2);
         // The stack goes from first, twice, twice to first, twice. The scene popped is also the
         // scene to show, so it must still be running; the next pop uncovers the first scene.
         pop();
         t.frames(2);
         EXPECT_EQ(t.running(), twice);
         pop();
         t.frames(2);
     },
     false},
    {"a transition to the scene under the running one, then popped",
     [](SceneStackHandlerTest& t) {
         CCScene* root = t.running();
         push(stage());
         t.frames(2);
         // The stack becomes root, fade, and once the fade is done root, root. The pop leaves one
         // root, which must still be running.
         replace(fade(root));
         t.frames(14);
         EXPECT_EQ(t.running(), root);
         pop();
         t.frames(2);
         EXPECT_EQ(t.running(), root);
     },
     false},
    {"a finished transition asked again",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* again = fade(in);
         // The director lets go of a transition once it has finished, so the case needs its own
         // reference to ask for it again. The release at the end balances it.
         again->retain();
         replace(again);
         t.frames(14);
         EXPECT_EQ(t.running(), in);
         askAgain(again, replace);
         t.frames(14);
         askAgain(again, push);
         t.frames(14);
         again->release();
     },
     false},
    {"a finished transition pushed again",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* again = moveIn(in);
         again->retain();
         push(again);
         t.frames(14);
         askAgain(again, push);
         t.frames(14);
         pop();
         t.frames(3);
         pop();
         t.frames(3);
         again->release();
     },
     false},
    // The handler runs inside the transition's enter, before its scene enters.
    {"the outgoing scene asks the transition's scene again, then pops to the root",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         static_cast<StageScene*>(t.running())->on(kExitStart, [in] {
             // A second fade around the same scene is asked while the first is still entering,
             // then both are dropped by the pop to the root.
             replace(fade(in));
             popToRoot();
         });
         push(fade(in));
         t.frames(14);
     },
     false},
    {"transitions three deep",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         // The scene each outer transition brings in is itself a transition, so the stage reaches
         // the last scene only after all three have handed over.
         replace(fade(kKinds[kSlideInR](0.1f, moveIn(last))));
         t.frames(30);
         EXPECT_EQ(t.running(), last);
     },
     false},
    {"a page turn around a progress, pushed and popped",
     [](SceneStackHandlerTest& t) {
         StageScene* last = stage();
         push(kKinds[14](0.1f, kKinds[15](0.1f, last)));
         t.frames(20);
         EXPECT_EQ(t.running(), last);
         pop();
         t.frames(2);
     },
     false},
    {"a progress around a page turn, replaced half-way",
     [](SceneStackHandlerTest& t) {
         replace(kKinds[5](0.2f, kKinds[14](0.2f, stage())));
         t.frames(3);
         replace(kKinds[14](0.2f, kKinds[5](0.2f, stage())));
         t.frames(30);
     },
     false},
    {"pop to level 0 from an enter handler",
     [](SceneStackHandlerTest& t) {
         // Popping to stack level 0 ends the director, here from inside the enter of a scene the
         // fade is bringing in.
         push(fade(stage()->on(kEnter, [] { popToLevel(0); })));
         t.frames(3);
     },
     true},
    {"pop to a negative level and a huge one from handlers",
     [](SceneStackHandlerTest& t) {
         push(stage());
         // The huge level is asked while the fade is still running, the negative one when the
         // scene has fully entered, so the two reach the director at different stages.
         push(fade(stage()->on(kEnter, [] { popToLevel(1000000); })->on(kEnterDone, [] { popToLevel(-3); })));
         t.frames(14);
     },
     true},
    {"the game ends from an exit handler during a transition",
     [](SceneStackHandlerTest& t) {
         static_cast<StageScene*>(t.running())->on(kExit, [] { theDirector()->end(); });
         replace(fade(stage()));
         t.frames(3);
     },
     true},
    {"the game ends during three nested transitions",
     [](SceneStackHandlerTest& t) {
         push(stage());
         replace(fade(kKinds[14](0.1f, kKinds[5](0.1f, stage()))));
         t.frames(4);
     },
     true},
    {"a cleanup handler pushes as the game ends",
     [](SceneStackHandlerTest& t) {
         // The pop below takes off the pushed scene, not this one, which stays at the bottom of
         // the stack. Its cleanup comes when the test ends the director, so the handler pushes and
         // asks for the end again in the middle of that.
         static_cast<StageScene*>(t.running())->on(kCleanup, [] {
             push(fade(stage()));
             theDirector()->end();
         });
         push(stage());
         t.frames(1);
         pop();
         t.frames(1);
     },
     true},
    {"an exit handler asks for scenes as the game ends",
     [](SceneStackHandlerTest& t) {
         push(moveIn(stage()->on(kExit, [] {
             replace(fade(stage()));
             push(stage());
             // Takes off the plain scene pushed just above, so the fade is what remains asked for.
             pop();
         })));
         t.frames(3);
     },
     true},
    // A scene has one place: the stage, the stack, or a node's children.
    {"scenes of the director added to nodes, nodes' scenes given to the director",
     [](SceneStackHandlerTest& t) {
         CCScene* root = t.running();
         StageScene* top = stage();
         CCNode* layer = static_cast<CCNode*>(top->getChildren()->objectAtIndex(0));
         // Tried while root is on the stage, and again below while it is covered in the stack.
         // Both adds must be refused, which the null parent at the end shows.
         layer->addChild(root);
         push(top);
         t.frames(1);
         layer->addChild(root);
         StageScene* in = stage();
         replace(fade(in));
         t.frames(2);
         layer->addChild(in);
         CCNode* held = CCNode::create();
         StageScene* child = stage();
         held->addChild(child);
         // The scene already has a parent, so the director must take neither this push nor the
         // replace after it. Had one been taken, a single pop at the end would not lead back to
         // root.
         push(child);
         replace(child);
         EXPECT_EQ(fade(child), nullptr);
         t.frames(14);
         EXPECT_EQ(root->getParent(), nullptr);
         EXPECT_EQ(in->getParent(), nullptr);
         EXPECT_EQ(t.running(), in);
         pop();
         t.frames(2);
         EXPECT_EQ(t.running(), root);
     },
     false},
    {"a kept transition added to a layer takes itself off as it enters",
     [](SceneStackHandlerTest& t) {
         CCScene* kept = fade(stage());
         kept->retain();
         StageScene* next = stage();
         replace(next);
         t.frames(2);
         // The hook is told by name which step is running. It is global, so it is set just around
         // the addChild that makes the transition enter.
         g_act = [kept](const char* where) {
             if (std::string(where) == "transition enter") kept->removeFromParentAndCleanup(false);
         };
         next->layer()->addChild(kept);
         g_act = nullptr;
         // Adding a node to a running layer enters it at once, and the hook takes it off inside
         // that enter, so there is no enterDone. There is no cleanup because the removal passes
         // false.
         EXPECT_EQ(lifeOf(kept)->events, "enter exitStart exit");
         t.frames(2);
         kept->release();
     },
     false},
    {"scenes exited by a script as they start to leave, or as they enter",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         root->on(kExitStart, [root] { exitByHand(root); });
         StageScene* next = stage();
         next->on(kEnter, [next] { exitByHand(next); });
         replace(next);
         t.frames(2);
         // The script's exit comes inside the exit start, and the switch must not add a second
         // one.
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup");
         EXPECT_EQ(next->life().events, "enter exit");
         enterByHand(next);
         next->on(kExitStart, [next] { exitByHand(next); });
         push(stage());
         t.frames(2);
         pop();
         t.frames(2);
         // The enter handler above acts on the first enter alone: neither later enter is undone by
         // it. The pop enters the scene as usual although a script, not the director, had exited
         // it.
         EXPECT_EQ(next->life().events, "enter exit enter exitStart exit enter enterDone");
     },
     false},
    {"a transition exited by a script as the scene it brings in enters",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = fade(in);
         in->on(kEnter, [transition] { exitByHand(transition); });
         replace(transition);
         t.frames(3);
         EXPECT_EQ(t.running(), in);
         // The script's exit of the transition also exits the scene inside its own enter. The
         // director then shows the scene directly, hence the second enter and its enterDone.
         EXPECT_EQ(in->life().events, "enter exit enter enterDone");
     },
     false},
    {"a transition exited by a script and popped as the scene it brings in enters",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = fade(in);
         in->on(kEnter, [transition] {
             // The exit runs before the pop, so the pop finds a transition already off the stage.
             // Both it and its scene must be cleaned up without a second exit.
             exitByHand(transition);
             pop();
         });
         push(transition);
         t.frames(3);
         EXPECT_EQ(lifeOf(transition)->events, "enter exit cleanup");
         EXPECT_EQ(in->life().events, "enter exit cleanup");
     },
     false},
    {"a transition exited by a script as the scene it brings in enters, popped as that scene exits",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = fade(in);
         // The pop is nested three deep: in the scene's exit, in the transition's exit, in the
         // scene's enter. The events must come out the same as when the pop follows the exit.
         in->on(kEnter, [transition] { exitByHand(transition); })->on(kExit, [] { pop(); });
         push(transition);
         t.frames(3);
         EXPECT_EQ(lifeOf(transition)->events, "enter exit cleanup");
         EXPECT_EQ(in->life().events, "enter exit cleanup");
     },
     false},
    {"a scene a script exited, entered by it again while the transition that shows it restarts",
     [](SceneStackHandlerTest& t) {
         StageScene* in = stage();
         CCScene* transition = kKinds[kFade](1.0f, in);
         replace(transition);
         t.frames(2);
         exitByHand(in);
         g_act = [in](const char* where) {
             // The restart cleans up the transition between its exit and its next enter. The
             // script enters the scene in that gap, so the transition must find it running and not
             // enter it twice.
             if (std::string(where) == "transition cleanup") enterByHand(in);
         };
         restart();
         t.frames(1);
         g_act = nullptr;
         EXPECT_EQ(in->life().events, "enter exit enter");
     },
     false},
    // Found by the sweep at every node's enter and exit: the transition's own
    // enter handler (a script's, which runs inside its enter) exits the scene
    // it takes the stage from, which then got its exit start off the stage.
    {"a transition's enter handler exits the scene it takes the stage from",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         // The manager owns the engine it is given and deletes it when another is set, so the
         // nullptr at the end both frees this one and stops its handler, which captures this
         // case's scenes.
         NodeEventEngine* engine = new NodeEventEngine();
         CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
         CCScene* transition = fade(stage());
         engine->handler = [transition, root](CCNode* node, int event) {
             if (node == transition && event == kCCNodeOnEnter) exitByHand(root);
         };
         replace(transition);
         t.frames(10);
         // No exitStart: the scene was already off the stage when the transition came to send it.
         EXPECT_EQ(root->life().events, "enter enterDone exit cleanup");
         CCScriptEngineManager::sharedManager()->setScriptEngine(nullptr);
     },
     false},
    {"a scene entered by a script from its own exit handler",
     [](SceneStackHandlerTest& t) {
         StageScene* root = stage();
         root->on(kExit, [root] { enterByHand(root); });
         replace(root);
         t.frames(2);
         replace(stage());
         t.frames(2);
         // The enter asked from within the exit leaves no trace: the exit goes on to the cleanup,
         // and no second enter follows.
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup");
     },
     false},
    // Two transitions made from the one on the stage: the first takes the
    // stage from it, and the cleanup handler of the scene it had replaced
    // shows the second again and drops it, all while that scene's cleanup is
    // under way.
    {"a transition made from a leaving transition, pushed and popped by the cleanup of the scene that one replaced",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         replace(fade(stage()));
         t.frames(2);
         // The transition on the stage is all that holds that scene now.
         t.drainPool();
         CCScene* again = fade(stage());
         // Nothing else is sure to hold this transition until the cleanup handler pushes it, some
         // frames after it was made.
         again->retain();
         root->on(kCleanup, [again] {
             push(again);
             pop();
         });
         replace(fade(stage()));
         t.frames(14);
         EXPECT_EQ(root->life().events, "enter enterDone exitStart exit cleanup");
         again->release();
     },
     false},
    {"a restart asked, then the scene exited and entered again by a script before the switch",
     [](SceneStackHandlerTest& t) {
         StageScene* root = static_cast<StageScene*>(t.running());
         // A restart takes effect at the next frame, so the script's exit and enter come before
         // it.
         restart();
         exitByHand(root);
         enterByHand(root);
         t.frames(2);
         // An enter by script brings no enterDone, but the restart still sends exitStart, as the
         // scene is on the stage.
         EXPECT_EQ(root->life().events, "enter enterDone exit enter exitStart exit cleanup enter enterDone");
     },
     false},
    // A transition the game kept, added to the layer of a scene that then
    // restarts: a plain node there, it leaves, is cleaned up and enters again
    // with that scene.
    {"a kept transition hanging from the layer of a scene that restarts",
     [](SceneStackHandlerTest& t) {
         StageScene* shown = stage();
         CCScene* kept = fade(shown);
         kept->retain();
         StageScene* next = stage();
         replace(next);
         t.frames(2);
         next->layer()->addChild(kept);
         restart();
         t.frames(2);
         EXPECT_EQ(lifeOf(kept)->events, "enter enterDone exitStart exit cleanup enter enterDone");
         // Passing false takes it off without another cleanup; the release below then gives back
         // the case's own reference.
         kept->removeFromParentAndCleanup(false);
         kept->release();
     },
     false},
    // The layer holding a kept transition taken off with its cleanup and put
    // aside, then everything put aside cleaned up as the game lets it go.
    {"a kept transition cleaned up with its layer, then with the node that layer was put aside in",
     [](SceneStackHandlerTest& t) {
         CCScene* kept = fade(stage());
         kept->retain();
         StageScene* next = stage();
         replace(next);
         t.frames(2);
         CCNode* aside = CCNode::create();
         aside->retain();
         StageLayer* layer = StageLayer::create();
         layer->addChild(kept);
         next->layer()->addChild(layer);
         // Removing the layer drops its parent's reference, so this one carries it over to the
         // other node.
         layer->retain();
         layer->removeFromParentAndCleanup(true);
         aside->addChild(layer);
         layer->release();
         aside->cleanup();
         // The first cleanup comes from the removal, the second from the node it was put aside in.
         // That node never entered, so nothing enters or exits between them.
         EXPECT_EQ(lifeOf(kept)->events, "enter enterDone exitStart exit cleanup cleanup");
         aside->release();
         kept->release();
     },
     false},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NamedCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const NamedCase& c, std::ostream* os) { *os << c.name; }

// The base fixture is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NamedSequence : public SceneStackHandlerTest, public testing::WithParamInterface<NamedCase> {};

TEST_P(NamedSequence, LeavesNothingBehind) {
    const NamedCase& c = GetParam();
    theDirector()->runWithScene(stage());
    // Lets the first scene enter fully, which is why the root's expected events begin with "enter
    // enterDone".
    frames(1);
    c.run(*this);
    // Checked before the ending, so that a fault of the sequence is not reported as one of the
    // teardown or the settling.
    expectNoFaults("during the sequence");
    if (c.endsRunning) {
        end();
        expectNothingLeft("at the end");
    } else {
        settle();
        expectNoFaults("while settling");
        expectNothingLeft("while running");
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, NamedSequence, testing::ValuesIn(kNamedCases),
                         [](const testing::TestParamInfo<NamedCase>& param) {
                             // GoogleTest takes only letters, digits and underscores in a name,
                             // and no duplicates. "a pop and a push in one frame" becomes
                             // "apopandapushinoneframe", so two sentences that differ only in
                             // spaces or punctuation would clash.
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold, hence the cast.
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

}  // namespace
