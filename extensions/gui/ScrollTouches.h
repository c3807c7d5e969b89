// ScrollTouches.h: the touch plumbing the scrolling containers share. A
// container's own press, move and release go through the widget's usual handling
// and then into its drag; a child's touch is handed to the drag too, its moves
// only once they have travelled past the container's slop (the child then loses
// focus, so it fires no click). The containers keep their own drag logic: these
// call their beginDrag, continueDrag, endDrag and interceptChildTouch.
#ifndef EXTENSIONS_GUI_SCROLLTOUCHES_H
#define EXTENSIONS_GUI_SCROLLTOUCHES_H

#include "base/CCGeometry.h"
#include "gui/ScopedRetain.h"
#include "gui/UIWidget.h"

class ScrollTouches {
public:
    // How far a child's touch has travelled: along one axis, or straight-line.
    enum Travel { kTravelNone, kTravelX, kTravelY, kTravelAnyWay };

    // The travel of a one-axis container, the scroll view's or the list view's
    // direction (they number them alike); any other direction measures none, so
    // its children keep their touches.
    static Travel travelAlong(int direction);
    static float travelled(UIWidget* sender, const CCPoint& touchPoint, Travel travel);
    // Whether a touch is at a place a drag can take. Scripts report touches at
    // any numbers; one at a NaN or infinite place would move the content there
    // for good. The widget's own handling takes such a touch, the drag passes
    // over it (a release there ends the drag where it was), and it is said once
    // per calling place with the container's name.
    static bool isPlace(const CCPoint& touchPoint, const char* container);
    // Whether a drag's move from its last place (in the container's own space) is
    // a distance. Two places far apart in the float range are further apart than
    // a float holds, and in a container scaled to nothing every place is no
    // number: the content would move there for good. Such a move is passed over
    // and said as isPlace says a touch.
    static bool isDistance(float offset, const char* container);

    // Each holds the container throughout: a script handler run by the widget's
    // own handling may drop it.
    template <class Container>
    static bool began(Container* container, const CCPoint& touchPoint) {
        ScopedRetain hold(container);
        const bool pass = container->UIWidget::onTouchBegan(touchPoint);
        if (isPlace(touchPoint, container->getDescription())) container->beginDrag(touchPoint);
        return pass;
    }

    template <class Container>
    static void moved(Container* container, const CCPoint& touchPoint) {
        ScopedRetain hold(container);
        container->UIWidget::onTouchMoved(touchPoint);
        if (isPlace(touchPoint, container->getDescription())) container->continueDrag(touchPoint);
    }

    template <class Container>
    static void ended(Container* container, const CCPoint& touchPoint) {
        ScopedRetain hold(container);
        container->UIWidget::onTouchEnded(touchPoint);
        if (isPlace(touchPoint, container->getDescription())) {
            container->endDrag(touchPoint);
        } else {
            container->cancelDrag();
        }
    }

    // A cancel is the widget's own, then the end of the drag where it was.
    template <class Container>
    static void cancelled(Container* container, const CCPoint& touchPoint) {
        ScopedRetain hold(container);
        container->UIWidget::onTouchCancelled(touchPoint);
        container->cancelDrag();
    }

    template <class Container>
    static void childInfo(Container* container, int handleState, UIWidget* sender, const CCPoint& touchPoint) {
        ScopedRetain hold(container);
        container->interceptChildTouch(handleState, sender, touchPoint);
    }

    // handleState: 0 began, 1 moved, 2 ended, 3 cancelled (told by the input
    // manager); sender owns the touch.
    template <class Container>
    static void routeChildTouch(Container* container, int handleState, UIWidget* sender, const CCPoint& touchPoint,
                                Travel travel, float slop) {
        if (handleState != 3 && !isPlace(touchPoint, container->getDescription())) {
            if (handleState == 2) container->cancelDrag();
            return;
        }
        switch (handleState) {
            case 0: container->beginDrag(touchPoint); break;
            case 1:
                // A script may report a move with no child: nothing has travelled.
                if (sender != nullptr && travelled(sender, touchPoint, travel) > slop) {
                    sender->setFocused(false);
                    container->continueDrag(touchPoint);
                }
                break;
            case 2: container->endDrag(touchPoint); break;
            case 3: container->cancelDrag(); break;
            default: break;
        }
    }
};

#endif  // EXTENSIONS_GUI_SCROLLTOUCHES_H
