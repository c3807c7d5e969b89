// CCMouseDispatcher.cpp: the wheel's scrolling, and the delivery of mouse events.
#include "input/CCMouseDispatcher.h"

#include "base/CCArray.h"
#include "director/CCDirector.h"
#include "layers_scenes/CCScene.h"
#include "nodes/CCNode.h"

CCWheelScrollable* CCMouseDispatcher::scrollWheelOver(CCNode* root, const CCPoint& point, float dx, float dy) {
    if (root == nullptr || !root->isVisible()) return nullptr;
    // Children drawn later are on top: they are asked first, and before their
    // parent, so that a list inside a scroll view takes the wheel over the list.
    CCArray* children = root->getChildren();
    // Where a node clips what it holds away (outside a scroll view's window), none of
    // it is under the wheel.
    if (children != nullptr && !root->clipsChildrenAt(point)) {
        for (int i = static_cast<int>(children->count()) - 1; i >= 0; --i) {
            if (i >= static_cast<int>(children->count())) continue;
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(static_cast<unsigned int>(i)));
            if (CCWheelScrollable* taken = scrollWheelOver(child, point, dx, dy)) return taken;
        }
    }
    CCWheelScrollable* scrollable = dynamic_cast<CCWheelScrollable*>(root);
    return scrollable != nullptr && scrollable->scrollByWheel(point, dx, dy) ? scrollable : nullptr;
}

void CCMouseDispatcher::dispatchWheel(float dx, float dy, const CCPoint& point) {
    retain();
    if (CCDirector* director = CCDirector::sharedDirectorIfAny()) {
        scrollWheelOver(director->getRunningScene(), point, dx, dy);
    }
    CCMouseEvent event;
    event.kind = CCMouseEvent::Wheel;
    event.point = point;
    event.dx = dx;
    event.dy = dy;
    deliver(event);
    release();
}

bool CCMouseDispatcher::dispatchButton(bool down, int button, const CCPoint& point) {
    if (button != kMiddleButton && button != kRightButton) return false;
    CCMouseEvent event;
    event.kind = down ? CCMouseEvent::Down : CCMouseEvent::Up;
    event.button = button;
    event.point = point;
    const auto tell = [&event](CCMouseDelegate* delegate) { delegate->mouseEvent(event); };
    // A receiver may end the director, which releases the dispatcher.
    retain();
    m_heard.pressOrRelease(m_receivers, button, down, tell);
    release();
    return true;
}

void CCMouseDispatcher::dispatchMove(const CCPoint& point) {
    CCMouseEvent event;
    event.kind = CCMouseEvent::Move;
    event.point = point;
    deliver(event);
}

void CCMouseDispatcher::deliver(const CCMouseEvent& event) {
    // A receiver may end the director, which releases the dispatcher.
    retain();
    m_receivers.forEach([&event](CCMouseDelegate* delegate) { delegate->mouseEvent(event); });
    release();
}
