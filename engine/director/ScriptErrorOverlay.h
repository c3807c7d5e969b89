// ScriptErrorOverlay.h: a script error shown over the game for its developer
// (--dev): the message and traceback, on a dark panel above the running scene,
// until the next error-free reload or a key press.
#ifndef ENGINE_DIRECTOR_SCRIPTERROROVERLAY_H
#define ENGINE_DIRECTOR_SCRIPTERROROVERLAY_H

#include <string>

class ScriptErrorOverlay {
public:
    // Shows the text from the next frame on, in place of any error shown.
    static void show(const std::string& text);
    // Takes the error off the screen.
    static void dismiss();
    static bool isShown() { return s_shown; }
    static const std::string& text();

    // Called by the view for every key press: true when the key dismissed an
    // error (and is not the game's), also for the second form a window gives the
    // same press in (a key, then the keypad's back) within the frame.
    static bool dismissOnKey();

    // Draws the error above the scene, when one is shown. Called by the director
    // each frame, after the scene.
    static void visit() {
        if (s_shown) visitShown();
    }
    // Releases the panel's nodes (the director is purged, its GL context going).
    static void purge();

private:
    static void visitShown();
    static bool s_shown;
};

#endif
