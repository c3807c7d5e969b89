// EAGLView.h: the GL surface view: the window and its OpenGL ES 2.0 context, frames
// presented, platform touches turned into the GL view's touch arrays, typed text to the
// IME dispatcher, the back and menu keys to the keypad dispatcher, and the keyboard's
// show/hide notifications. The window itself is behind PlatformWindow
// (engine/platform/linux/); the view is the window's PlatformEventSink, and input
// played from a file or recorded takes that same door (InputPlayback.h).
#ifndef ENGINE_PLATFORM_EAGLVIEW_H
#define ENGINE_PLATFORM_EAGLVIEW_H

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "platform/CCGL.h"
#include "platform/PlatformWindow.h"

class CustomUITextField;

// Colour formats of the surface.
extern const char* const kEAGLColorFormatRGB565;  // "EAGLColorFormat565"
extern const char* const kEAGLColorFormatRGBA8;   // "EAGLColorFormatRGBA8"

// Packed 24-bit depth with 8-bit stencil.
#ifndef GL_DEPTH24_STENCIL8_OES
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

// What the window reports about the application's state.
enum class EAGLViewLifecycleEvent {
    ResignActive,        // focus lost
    BecomeActive,        // focus regained
    EnterBackground,     // minimised
    EnterForeground,     // restored
    QuitRequested,       // the window was closed
};

class EAGLView : public CCObject, private PlatformEventSink {
public:
    // Autoreleased views, or null when no window with an OpenGL ES 2.0 context can be
    // made. frame: the window's position and size in screen units.
    static EAGLView* viewWithFrame(const CCRect& frame);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* pixelFormat);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* pixelFormat, GLuint depthFormat);
    static EAGLView* viewWithFrame(const CCRect& frame, const char* pixelFormat, GLuint depthFormat,
                                   bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                                   unsigned int numberOfSamples);

    EAGLView();
    ~EAGLView() override;

    bool initWithFrame(const CCRect& frame, const char* pixelFormat, GLuint depthFormat,
                       bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                       unsigned int numberOfSamples);

    // The last view that finished initialising and is still on screen; null otherwise.
    static EAGLView* sharedEGLView();

    // Where the next views open: an off-screen surface (no display needed) when true.
    static void setHeadless(bool headless);
    static bool isHeadless();
    // The window title of the next views.
    static void setWindowTitle(const std::string& title);
    // How the next windows are placed: the frame's size as the shape to scale down until
    // the window fits the display, and covering the whole display.
    static void setFitsDisplay(bool fits);
    static void setFullscreen(bool fullscreen);
    // Whether the player may resize the next windows, and their icon (RGBA, straight
    // alpha, rows from the top; empty for none).
    static void setResizable(bool resizable);
    static void setWindowIcon(const std::vector<unsigned char>& rgba, int width, int height);

    // Surface.
    void swapBuffers();
    int getWidth() const;   // surface size in pixels
    int getHeight() const;
    CCSize surfaceSize() const { return m_size; }
    const char* pixelFormat() const { return m_pixelFormat.c_str(); }
    GLuint depthFormat() const { return m_depthFormat; }
    bool multiSampling() const { return m_multiSampling; }
    void setMultiSampling(bool multiSampling) { m_multiSampling = multiSampling; }
    float contentScaleFactor() const { return m_contentScaleFactor; }
    void setContentScaleFactor(float factor);
    const CCRect& frame() const { return m_frame; }
    // Re-reads the surface size and draws a frame at once, so a resized surface never
    // shows an empty frame. The shared view gives the GL view its new frame size. The
    // pictures asked of the next frame are not taken of that one: they wait for the
    // display link's.
    void layoutSubviews();
    CCPoint convertPointFromViewToSurface(const CCPoint& point) const;
    CCRect convertRectFromViewToSurface(const CCRect& rect) const;
    // Closes the window; the view is no longer the shared one.
    void removeFromSuperview();
    bool isOpen() const { return m_window != nullptr; }

    // Reads the current back buffer as RGBA rows, bottom row first.
    bool readPixels(std::vector<unsigned char>& rgba, int& width, int& height) const;
    // Told what became of a picture once its frame is presented: error is empty when
    // the file was written. Never told when no such frame is presented.
    using CaptureDone = std::function<void(const std::string& error)>;
    // Writes the next presented frame to a PNG file before it is shown: the run's own
    // picture of it (it stands for the ending frame's, below).
    void captureNextFrame(const std::string& pngPath, CaptureDone done = {});
    // Writes the frame presented while the director is ending (it was ended
    // during that frame, which is then the last one drawn) to a PNG file, once,
    // unless the run's own picture of that frame was asked for anyway.
    void captureEndingFrame(const std::string& pngPath, CaptureDone done = {});
    // One more picture of the next presented frame, beside the run's own (an input
    // file's screenshots); several may be asked for one frame.
    void captureNextFrameAlso(const std::string& pngPath, CaptureDone done);
    // Shown the next presented frame before it is shown: RGBA rows, bottom row first
    // (null, with the error, when it could not be read). Writes no file (an input
    // file's expect screenshot lines compare it with theirs).
    using FrameInspector =
        std::function<void(const unsigned char* rgba, int width, int height, const std::string& error)>;
    void inspectNextFrame(FrameInspector inspect);
    // The result of the last frame presented with captures: empty when every file of it
    // was written, else the first failure.
    const std::string& lastCaptureError() const { return m_captureError; }
    bool lastCaptureDone() const { return m_captureDone; }

    // Touches in view units (origin top left); at most 10 per call are taken.
    void touchesBegan(int count, const int ids[], const float xs[], const float ys[]);
    void touchesMoved(int count, const int ids[], const float xs[], const float ys[]);
    void touchesEnded(int count, const int ids[], const float xs[], const float ys[]);
    void touchesCancelled(int count, const int ids[], const float xs[], const float ys[]);
    // A touch while the keyboard is up only closes the focused GUI text field.
    void handleTouchesAfterKeyboardShow();

    // GUI text fields laid over the view (not retained).
    void addSubview(CustomUITextField* field);
    void removeSubview(CustomUITextField* field);

    // Text input: the view is the responder the engine's keyboard requests use.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const { return !m_isUseUITextField; }
    bool hasText() const { return false; }
    void insertText(const char* utf8);
    void deleteBackward();
    void setMarkedText(const char* utf8);
    void unmarkText();
    const std::string& markedText() const { return m_markedText; }
    CCRect caretRect() const { return m_caretRect; }

    // Keyboard. Frames in view units, origin top left.
    enum KeyboardNotification { KeyboardWillShow, KeyboardDidShow, KeyboardWillHide, KeyboardDidHide };
    void onUIKeyboardNotification(KeyboardNotification kind, const CCRect& begin, const CCRect& end,
                                  float duration);
    // The window cannot slide out of a keyboard's way here: nothing moves.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void doAnimationWhenAnotherEditBeClicked();
    bool isKeyboardShown() const { return m_isKeyboardShown; }

    // Events: delivers what the window has pending to the view. Never blocks.
    void pollEvents();
    // The same, into door, which passes them on to eventSink() (a recording).
    void pollEvents(PlatformEventSink& door);
    // Where the window's events enter the view; input files and recordings deliver here.
    PlatformEventSink& eventSink() { return *this; }
    // Window units to window pixels and back, at the view's content scale.
    WindowScale windowScale() const { return WindowScale(m_contentScaleFactor); }
    bool isQuitRequested() const { return m_quitRequested; }
    void setLifecycleHandler(std::function<void(EAGLViewLifecycleEvent)> handler) {
        m_lifecycleHandler = std::move(handler);
    }

    // For the view's controller: every keyboard notification the platform posts (frames
    // in view units, origin top left), and every tap: a touch that lifts within
    // kTapSlop view units of where it began and never strayed further, reported after the
    // engine has the touch's end. Observers only watch: the touches and notifications
    // reach the engine exactly as without them.
    using KeyboardObserver =
        std::function<void(KeyboardNotification kind, const CCRect& begin, const CCRect& end,
                           float duration)>;
    void setKeyboardObserver(KeyboardObserver observer) { m_keyboardObserver = std::move(observer); }
    void setTapObserver(std::function<void()> observer) { m_tapObserver = std::move(observer); }
    static constexpr float kTapSlop = 10.0f;

    PlatformWindow* platformWindow() { return m_window.get(); }

private:
    void onTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                   const float ys[]) override;
    void onTextInput(const char* utf8) override;
    void onTextEditing(const char* utf8) override;
    void onKey(PlatformKey key) override;
    void onKeyboardKey(bool down, const char* name) override;
    void onMouseWheel(float dx, float dy, float x, float y) override;
    void onMouseButton(bool down, int button, float x, float y) override;
    void onMouseMove(float x, float y) override;
    void onGamepadConnected(int id, bool connected) override;
    void onGamepadButton(int id, bool down, const char* button) override;
    void onGamepadAxis(int id, const char* axis, float value) override;
    void onFocusChanged(bool focused) override;
    void onMinimisedChanged(bool minimised) override;
    void onResized(int width, int height) override;
    void onQuitRequested() override;

    void forwardTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[], const float ys[]);
    void dropAndForward(PlatformTouchPhase phase, int count, const int ids[], const float xs[], const float ys[]);
    void dispatchKeypad(int key);
    // Whether a text field has the keyboard and the press of the key is its own.
    bool fieldTakesKey(PlatformKey key);
    void closeKeyboard();
    void postKeyboardNotifications(bool show);
    void lifecycle(EAGLViewLifecycleEvent event);
    bool trackTaps(PlatformTouchPhase phase, int count, const int ids[], const float xs[], const float ys[]);

    std::unique_ptr<PlatformWindow> m_window;
    std::string m_pixelFormat;
    GLuint m_depthFormat;
    bool m_preserveBackbuffer;
    CCSize m_size;
    bool m_multiSampling;
    unsigned int m_requestedSamples;
    bool m_isUseUITextField;
    std::string m_markedText;
    CCRect m_caretRect;
    CCRect m_frame;
    CCRect m_initialFrame;
    float m_contentScaleFactor;

    struct StoredNotification {
        CCRect begin;
        CCRect end;
        float duration = 0;
    };
    bool m_hasKeyboardShowNotification;
    StoredNotification m_keyboardShowNotification;
    bool m_isKeyboardShown;

    std::vector<CustomUITextField*> m_subviews;
    // Touches that began while the keyboard was up: their later phases are dropped too.
    std::set<int> m_droppedTouches;

    bool m_quitRequested;
    std::function<void(EAGLViewLifecycleEvent)> m_lifecycleHandler;
    KeyboardObserver m_keyboardObserver;
    std::function<void()> m_tapObserver;
    // Where each touch that may still become a tap began.
    std::map<int, CCPoint> m_tapStarts;

    struct CaptureRequest {
        std::string path;
        // The run's own picture of the frame, rather than one more beside it.
        bool runPicture = true;
        CaptureDone done;
        // Set: the frame goes to it instead of to a file.
        FrameInspector inspect;
    };
    std::vector<CaptureRequest> m_captures;
    std::string m_endingCapturePath;
    CaptureDone m_endingCaptureDone;
    std::string m_captureError;
    bool m_captureDone;
    // layoutSubviews is drawing its frame.
    bool m_layingOut = false;
};

#endif
