// RootViewController.h: the controller of the game's GL view for the life of the
// window. It fixes the orientations the game allows and hides the status bar; its
// tap and keyboard observers only log.
#ifndef PROJ_LINUX_ROOTVIEWCONTROLLER_H
#define PROJ_LINUX_ROOTVIEWCONTROLLER_H

#include "base/CCGeometry.h"

class EAGLView;

// Screen orientations, as the window system numbers them.
enum InterfaceOrientation {
    kInterfaceOrientationPortrait = 1,
    kInterfaceOrientationPortraitUpsideDown = 2,
    kInterfaceOrientationLandscapeRight = 3,
    kInterfaceOrientationLandscapeLeft = 4,
};

class RootViewController {
public:
    RootViewController();
    // Stops observing the view and lets it go.
    virtual ~RootViewController();
    RootViewController(const RootViewController&) = delete;
    RootViewController& operator=(const RootViewController&) = delete;

    // Makes view (retained) the controller's view and loads it (viewDidLoad). A
    // controller takes one view: later calls are refused with false.
    bool setView(EAGLView* view);
    EAGLView* view() const { return m_view; }

    // Adds the tap observer and registers for the keyboard's will-show notification.
    void viewDidLoad();
    // The tap's action.
    void dismissKeyboard();
    // The keyboard's will-show notification: logs the keyboard's height, nothing else.
    void handleKeyboardDidShow(const CCRect& keyboardEndFrame);
    // Responder methods may be overridden, as on any responder.
    virtual bool resignFirstResponder();

    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    // A mask with bit (1 << orientation) for each allowed orientation.
    unsigned int supportedInterfaceOrientations() const;
    bool shouldAutorotate() const;
    bool prefersStatusBarHidden() const;

private:
    EAGLView* m_view;
};

#endif
