// EAGLView.cpp: the GL surface view on the platform window.
#include "platform/EAGLView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/CCCreateHelpers.h"
#include "director/CCDirector.h"
#include "director/ScriptErrorOverlay.h"
#include "platform/CCEGLView.h"
#include "input/CCKeyboardDispatcher.h"
#include "input/CCKeypadDispatcher.h"
#include "platform/CCIMEDispatcher.h"
#include "platform/CustomUITextField.h"
#include "platform/DesktopInput.h"

const char* const kEAGLColorFormatRGB565 = "EAGLColorFormat565";
const char* const kEAGLColorFormatRGBA8 = "EAGLColorFormatRGBA8";

namespace {

EAGLView* s_sharedView = nullptr;
bool s_headless = false;
bool s_fitsDisplay = false;
bool s_fullscreen = false;
std::string& windowTitle() {
    static std::string title = "game";
    return title;
}
// The resizable flag and the icon of the next windows (the rest of the config is set
// per view).
PlatformWindowConfig& windowLook() {
    static PlatformWindowConfig look;
    return look;
}

// The platform reports at most this many touches per event.
const int kMaxTouchesPerEvent = 10;

// The height of the platform's small system font, used for the caret below the text.
const float kSmallSystemFontSize = 12.0f;

void* glProcOf(const char* name, void* window) {
    return static_cast<PlatformWindow*>(window)->glProc(name);
}

}  // namespace

CustomUITextField::~CustomUITextField() {
    if (EAGLView* view = EAGLView::sharedEGLView()) view->removeSubview(this);
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame) {
    return viewWithFrame(frame, kEAGLColorFormatRGB565, 0, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* pixelFormat) {
    return viewWithFrame(frame, pixelFormat, 0, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* pixelFormat, GLuint depthFormat) {
    return viewWithFrame(frame, pixelFormat, depthFormat, false, nullptr, false, 0);
}

EAGLView* EAGLView::viewWithFrame(const CCRect& frame, const char* pixelFormat, GLuint depthFormat,
                                  bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                                  unsigned int numberOfSamples) {
    EAGLView* view = new EAGLView();
    return autoreleasedOrDeleted(view, view->initWithFrame(frame, pixelFormat, depthFormat, preserveBackbuffer,
                                                         sharegroup, multiSampling, numberOfSamples));
}

EAGLView::EAGLView()
    : m_depthFormat(0),
      m_preserveBackbuffer(false),
      m_multiSampling(false),
      m_requestedSamples(0),
      m_isUseUITextField(true),
      m_contentScaleFactor(1.0f),
      m_hasKeyboardShowNotification(false),
      m_isKeyboardShown(false),
      m_quitRequested(false),
      m_captureDone(false) {}

EAGLView::~EAGLView() {
    if (s_sharedView == this) s_sharedView = nullptr;
    m_window.reset();
}

EAGLView* EAGLView::sharedEGLView() { return s_sharedView; }

void EAGLView::setHeadless(bool headless) { s_headless = headless; }

bool EAGLView::isHeadless() { return s_headless; }

void EAGLView::setWindowTitle(const std::string& title) { windowTitle() = title; }

void EAGLView::setFitsDisplay(bool fits) { s_fitsDisplay = fits; }

void EAGLView::setFullscreen(bool fullscreen) { s_fullscreen = fullscreen; }

void EAGLView::setResizable(bool resizable) { windowLook().resizable = resizable; }

void EAGLView::setWindowIcon(const std::vector<unsigned char>& rgba, int width, int height) {
    PlatformWindowConfig& look = windowLook();
    const bool whole = width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * height * 4;
    look.icon = whole ? rgba : std::vector<unsigned char>();
    look.iconWidth = whole ? width : 0;
    look.iconHeight = whole ? height : 0;
}

bool EAGLView::initWithFrame(const CCRect& frame, const char* pixelFormat, GLuint depthFormat,
                             bool preserveBackbuffer, void* sharegroup, bool multiSampling,
                             unsigned int numberOfSamples) {
    (void)sharegroup;  // one context: nothing to share with
    m_isUseUITextField = true;
    m_pixelFormat = pixelFormat != nullptr ? pixelFormat : kEAGLColorFormatRGB565;
    m_depthFormat = depthFormat;
    m_multiSampling = multiSampling;
    m_requestedSamples = numberOfSamples;
    m_preserveBackbuffer = preserveBackbuffer;
    m_markedText.clear();

    PlatformWindowConfig config;
    config.width = std::max(1, static_cast<int>(frame.size.width));
    config.height = std::max(1, static_cast<int>(frame.size.height));
    config.headless = s_headless;
    config.title = windowTitle();
    config.fitToDisplay = s_fitsDisplay;
    config.fullscreen = s_fullscreen;
    config.resizable = windowLook().resizable;
    config.icon = windowLook().icon;
    config.iconWidth = windowLook().iconWidth;
    config.iconHeight = windowLook().iconHeight;
    config.rgb565 = m_pixelFormat == kEAGLColorFormatRGB565;
    switch (depthFormat) {
    case GL_DEPTH24_STENCIL8_OES:
        config.depthBits = 24;
        config.stencilBits = 8;
        break;
    case GL_DEPTH_COMPONENT16:
        config.depthBits = 16;
        break;
    case 0x81A6:  // GL_DEPTH_COMPONENT24_OES
        config.depthBits = 24;
        break;
    default:
        break;
    }
    std::string error;
    m_window = openPlatformWindow(config, error);
    if (m_window == nullptr) {
        std::printf("engine: %s\n", error.c_str());
        return false;
    }
    desktop_input::loadGamepadMappings(*m_window);
    if (m_multiSampling) {
        // The software renderer on these machines offers no multisampled window surface.
        std::printf("engine: multisampling is not available; drawing without it\n");
        m_multiSampling = false;
    }
    ccLoadGLExtensions(glProcOf, m_window.get());
    ccPrintGLError(__func__, __LINE__);

    // The window may not have the size asked for (fitted to the display, fullscreen).
    m_frame = CCRect(frame.origin.x, frame.origin.y, static_cast<float>(m_window->windowWidth()),
                     static_cast<float>(m_window->windowHeight()));
    m_initialFrame = frame;
    m_contentScaleFactor = m_window->contentScale();
    m_size = CCSize(static_cast<float>(m_window->drawableWidth()),
                    static_cast<float>(m_window->drawableHeight()));
    std::printf("engine: surface size: %dx%d\n", getWidth(), getHeight());
    std::fflush(stdout);
    m_hasKeyboardShowNotification = false;
    s_sharedView = this;
    return true;
}

int EAGLView::getWidth() const { return static_cast<int>(m_size.width); }

int EAGLView::getHeight() const { return static_cast<int>(m_size.height); }

void EAGLView::setContentScaleFactor(float factor) {
    if (factor > 0) m_contentScaleFactor = factor;
}

void EAGLView::layoutSubviews() {
    if (m_window == nullptr) return;
    m_window->makeCurrent();
    const CCSize previous = m_size;
    m_size = CCSize(static_cast<float>(m_window->drawableWidth()),
                    static_cast<float>(m_window->drawableHeight()));
    m_frame.size = CCSize(static_cast<float>(m_window->windowWidth()),
                          static_cast<float>(m_window->windowHeight()));
    ccPrintGLError(__func__, __LINE__);
    if (!previous.equals(m_size)) {
        std::printf("engine: surface size: %dx%d\n", getWidth(), getHeight());
        std::fflush(stdout);
        if (s_sharedView == this) CCEGLView::sharedOpenGLView()->resizeFrame(m_size.width, m_size.height);
    }
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director != nullptr && director->getOpenGLView() != nullptr) {
        // Retained: the frame's handlers may close the window and release the view.
        retain();
        const bool layingOut = m_layingOut;
        m_layingOut = true;
        director->drawScene();
        m_layingOut = layingOut;
        release();
    }
}

CCPoint EAGLView::convertPointFromViewToSurface(const CCPoint& point) const {
    // The view's bounds start at its own origin.
    const CCSize& bounds = m_frame.size;
    return CCPoint(point.x / bounds.width * m_size.width, point.y / bounds.height * m_size.height);
}

CCRect EAGLView::convertRectFromViewToSurface(const CCRect& rect) const {
    const CCRect& bounds = m_frame;
    const float sx = m_size.width / bounds.size.width;
    const float sy = m_size.height / bounds.size.height;
    return CCRect(rect.origin.x * sx, rect.origin.y * sy, rect.size.width * sx,
                  rect.size.height * sy);
}

void EAGLView::removeFromSuperview() {
    if (s_sharedView == this) s_sharedView = nullptr;
    m_window.reset();
}

void EAGLView::swapBuffers() {
    if (m_window == nullptr) return;
    // A frame drawn as the window is laid out comes between the display link's: the
    // pictures asked of the next frame are of the link's next one.
    if (m_layingOut) {
        if (m_window->isHeadless()) glFinish();
        m_window->swap();
        return;
    }
    if (!m_endingCapturePath.empty()) {
        const CCDirector* director = CCDirector::sharedDirectorIfAny();
        const bool asked = std::any_of(m_captures.begin(), m_captures.end(),
                                       [](const CaptureRequest& request) { return request.runPicture; });
        if (!asked && director != nullptr && director->isEnding()) {
            m_captures.push_back({m_endingCapturePath, true, m_endingCaptureDone, {}});
        }
    }
    if (!m_captures.empty()) {
        // Read before presenting: after a swap the back buffer's contents are undefined.
        std::vector<unsigned char> rgba;
        int width = 0;
        int height = 0;
        const bool read = readPixels(rgba, width, height);
        m_captureError.clear();
        // Taken first: whoever is told may ask for the next frame's pictures.
        std::vector<CaptureRequest> captures;
        captures.swap(m_captures);
        for (const CaptureRequest& request : captures) {
            if (request.inspect) {
                request.inspect(read ? rgba.data() : nullptr, width, height, read ? "" : "cannot read the frame");
                continue;
            }
            std::string error;
            if (!read) {
                error = "cannot read the frame";
            } else {
                platformWritePng(request.path, width, height, rgba.data(), error);
            }
            if (m_captureError.empty()) m_captureError = error;
            // The run's own picture is taken: the ending frame needs no other.
            if (request.runPicture) {
                m_endingCapturePath.clear();
                m_endingCaptureDone = nullptr;
            }
            if (request.done) request.done(error);
        }
        m_captureDone = true;
    }
    // An off-screen surface's swap hands nothing to the driver: without this the
    // frames pile up there (the software rasteriser keeps binning every frame into
    // one growing scene, tens of megabytes at a few thousand sprites) until it
    // runs out of room. A window's swap waits for the frame anyway.
    if (m_window->isHeadless()) glFinish();
    m_window->swap();
}

bool EAGLView::readPixels(std::vector<unsigned char>& rgba, int& width, int& height) const {
    if (m_window == nullptr) return false;
    width = m_window->drawableWidth();
    height = m_window->drawableHeight();
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

void EAGLView::captureNextFrame(const std::string& pngPath, CaptureDone done) {
    m_captures.push_back({pngPath, true, std::move(done), {}});
    m_captureDone = false;
    m_captureError.clear();
}

void EAGLView::inspectNextFrame(FrameInspector inspect) {
    CaptureRequest request;
    request.runPicture = false;
    request.inspect = std::move(inspect);
    m_captures.push_back(std::move(request));
}

void EAGLView::captureNextFrameAlso(const std::string& pngPath, CaptureDone done) {
    m_captures.push_back({pngPath, false, std::move(done), {}});
    m_captureDone = false;
    m_captureError.clear();
}

void EAGLView::captureEndingFrame(const std::string& pngPath, CaptureDone done) {
    m_endingCapturePath = pngPath;
    m_endingCaptureDone = std::move(done);
    m_captureDone = false;
    m_captureError.clear();
}

void EAGLView::forwardTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                              const float ys[]) {
    int n = std::min(count, kMaxTouchesPerEvent);
    if (n <= 0) return;
    int touchIds[kMaxTouchesPerEvent];
    float touchXs[kMaxTouchesPerEvent];
    float touchYs[kMaxTouchesPerEvent];
    const WindowScale scale = windowScale();
    for (int i = 0; i < n; ++i) {
        touchIds[i] = ids[i];
        touchXs[i] = scale.toPixels(xs[i]);
        touchYs[i] = scale.toPixels(ys[i]);
    }
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    switch (phase) {
    case PlatformTouchPhase::Began:
        glView->handleTouchesBegin(n, touchIds, touchXs, touchYs);
        break;
    case PlatformTouchPhase::Moved:
        glView->handleTouchesMove(n, touchIds, touchXs, touchYs);
        break;
    case PlatformTouchPhase::Ended:
        glView->handleTouchesEnd(n, touchIds, touchXs, touchYs);
        break;
    case PlatformTouchPhase::Cancelled:
        glView->handleTouchesCancel(n, touchIds, touchXs, touchYs);
        break;
    }
}

bool EAGLView::trackTaps(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                         const float ys[]) {
    bool tapped = false;
    for (int i = 0; i < count; ++i) {
        if (phase == PlatformTouchPhase::Began) {
            m_tapStarts[ids[i]] = CCPoint(xs[i], ys[i]);
            continue;
        }
        auto it = m_tapStarts.find(ids[i]);
        if (it == m_tapStarts.end()) continue;
        const float dx = xs[i] - it->second.x;
        const float dy = ys[i] - it->second.y;
        const bool near = dx * dx + dy * dy <= kTapSlop * kTapSlop;
        if (phase == PlatformTouchPhase::Moved) {
            if (!near) m_tapStarts.erase(it);
            continue;
        }
        if (phase == PlatformTouchPhase::Ended && near) tapped = true;
        m_tapStarts.erase(it);
    }
    return tapped;
}

void EAGLView::touchesBegan(int count, const int ids[], const float xs[], const float ys[]) {
    trackTaps(PlatformTouchPhase::Began, count, ids, xs, ys);
    if (m_isKeyboardShown) {
        for (int i = 0; i < count; ++i) m_droppedTouches.insert(ids[i]);
        handleTouchesAfterKeyboardShow();
        return;
    }
    forwardTouches(PlatformTouchPhase::Began, count, ids, xs, ys);
}

namespace {

// Keeps the touches that are not dropped; ends their dropping when they lift.
int filterDropped(std::set<int>& dropped, bool lifting, int count, const int ids[],
                  const float xs[], const float ys[], int outIds[], float outXs[], float outYs[]) {
    int kept = 0;
    for (int i = 0; i < count && kept < kMaxTouchesPerEvent; ++i) {
        auto it = dropped.find(ids[i]);
        if (it != dropped.end()) {
            if (lifting) dropped.erase(it);
            continue;
        }
        outIds[kept] = ids[i];
        outXs[kept] = xs[i];
        outYs[kept] = ys[i];
        ++kept;
    }
    return kept;
}

}  // namespace

// While the keyboard is up, the touches that began then are dropped to their end. A
// touch that began before it came up (the tap on a text field that opened it) goes on to
// its end: the keyboard here comes up at once, within that touch, and a touch the
// engine never saw end would stay down there and take the place of the next one.
void EAGLView::dropAndForward(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                              const float ys[]) {
    int keptIds[kMaxTouchesPerEvent];
    float keptXs[kMaxTouchesPerEvent];
    float keptYs[kMaxTouchesPerEvent];
    const int kept =
        filterDropped(m_droppedTouches, touchPhaseLifts(phase), count, ids, xs, ys, keptIds, keptXs, keptYs);
    forwardTouches(phase, kept, keptIds, keptXs, keptYs);
}

void EAGLView::touchesMoved(int count, const int ids[], const float xs[], const float ys[]) {
    trackTaps(PlatformTouchPhase::Moved, count, ids, xs, ys);
    dropAndForward(PlatformTouchPhase::Moved, count, ids, xs, ys);
}

void EAGLView::touchesEnded(int count, const int ids[], const float xs[], const float ys[]) {
    const bool tapped = trackTaps(PlatformTouchPhase::Ended, count, ids, xs, ys);
    dropAndForward(PlatformTouchPhase::Ended, count, ids, xs, ys);
    // Only once the engine has the end of the touch: whatever the observer does (the
    // keyboard, say) cannot change where this touch goes.
    if (tapped && m_tapObserver) {
        retain();
        const std::function<void()> observer = m_tapObserver;
        observer();
        release();
    }
}

void EAGLView::touchesCancelled(int count, const int ids[], const float xs[], const float ys[]) {
    trackTaps(PlatformTouchPhase::Cancelled, count, ids, xs, ys);
    dropAndForward(PlatformTouchPhase::Cancelled, count, ids, xs, ys);
}

void EAGLView::handleTouchesAfterKeyboardShow() {
    const std::vector<CustomUITextField*> fields = m_subviews;
    for (CustomUITextField* field : fields) {
        if (field->isFirstResponder()) {
            field->resignFirstResponder();
            return;
        }
    }
}

void EAGLView::addSubview(CustomUITextField* field) {
    if (field == nullptr) return;
    if (std::find(m_subviews.begin(), m_subviews.end(), field) == m_subviews.end()) {
        m_subviews.push_back(field);
    }
}

void EAGLView::removeSubview(CustomUITextField* field) {
    m_subviews.erase(std::remove(m_subviews.begin(), m_subviews.end(), field), m_subviews.end());
}

bool EAGLView::canBecomeFirstResponder() {
    m_markedText.clear();
    return !m_isUseUITextField;
}

bool EAGLView::becomeFirstResponder() {
    const bool wasResponder = !m_isUseUITextField;
    m_isUseUITextField = false;
    if (wasResponder) return true;
    if (m_window != nullptr) m_window->setTextInputActive(true);
    postKeyboardNotifications(true);
    return true;
}

bool EAGLView::resignFirstResponder() {
    const bool wasResponder = !m_isUseUITextField;
    m_isUseUITextField = true;
    if (!wasResponder) return true;
    m_markedText.clear();
    if (m_window != nullptr) m_window->setTextInputActive(false);
    postKeyboardNotifications(false);
    return true;
}

void EAGLView::postKeyboardNotifications(bool show) {
    // No on-screen keyboard here: report one of no height at the bottom of the view, so
    // the delegates see the same sequence of notifications as with a real one.
    const CCRect keyboard(0, m_frame.size.height, m_frame.size.width, 0);
    const KeyboardNotification kinds[2] = {show ? KeyboardWillShow : KeyboardWillHide,
                                           show ? KeyboardDidShow : KeyboardDidHide};
    retain();
    for (KeyboardNotification kind : kinds) {
        onUIKeyboardNotification(kind, keyboard, keyboard, 0);
        if (m_keyboardObserver) {
            const KeyboardObserver observer = m_keyboardObserver;
            observer(kind, keyboard, keyboard, 0);
        }
    }
    release();
}

void EAGLView::insertText(const char* utf8) {
    m_markedText.clear();
    if (utf8 == nullptr) return;
    const std::string text(utf8);
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(),
                                                            static_cast<int>(text.size()));
}

void EAGLView::deleteBackward() {
    m_markedText.clear();
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void EAGLView::setMarkedText(const char* utf8) {
    const std::string text = utf8 != nullptr ? utf8 : "";
    if (text != m_markedText) m_markedText = text;
}

void EAGLView::unmarkText() {
    if (m_markedText.empty()) return;
    const std::string text = m_markedText;
    m_markedText.clear();
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(),
                                                            static_cast<int>(text.size()));
}

void EAGLView::onUIKeyboardNotification(KeyboardNotification kind, const CCRect& beginIn,
                                        const CCRect& endIn, float duration) {
    CCRect begin = beginIn;
    CCRect end = endIn;
    const CCSize viewSize = m_frame.size;

    // Portrait: measure y from the bottom, as GL does.
    begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
    end.origin.y = viewSize.height - end.origin.y - end.size.height;

    // View units to pixels.
    const WindowScale scale = windowScale();
    for (CCRect* rect : {&begin, &end}) {
        rect->origin.x = scale.toPixels(rect->origin.x);
        rect->origin.y = scale.toPixels(rect->origin.y);
        rect->size.width = scale.toPixels(rect->size.width);
        rect->size.height = scale.toPixels(rect->size.height);
    }

    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    const float offsetY = glView->getViewPortRect().origin.y;
    if (offsetY < 0.0f) {
        begin.origin.y += offsetY;
        begin.size.height -= offsetY;
        end.size.height -= offsetY;
    }

    // Pixels to design points.
    const float sx = glView->getScaleX() != 0 ? 1.0f / glView->getScaleX() : 1.0f;
    const float sy = glView->getScaleY() != 0 ? 1.0f / glView->getScaleY() : 1.0f;
    for (CCRect* rect : {&begin, &end}) {
        rect->origin.x *= sx;
        rect->origin.y *= sy;
        rect->size.width *= sx;
        rect->size.height *= sy;
    }

    CCIMEKeyboardNotificationInfo info;
    info.begin = begin;
    info.end = end;
    info.duration = duration;
    CCIMEDispatcher* dispatcher = CCIMEDispatcher::sharedDispatcher();
    switch (kind) {
    case KeyboardWillShow:
        m_hasKeyboardShowNotification = true;
        m_keyboardShowNotification = {beginIn, endIn, duration};
        dispatcher->dispatchKeyboardWillShow(info);
        break;
    case KeyboardDidShow:
        dispatcher->dispatchKeyboardDidShow(info);
        m_caretRect = end;
        m_caretRect.origin.y = viewSize.height - (m_caretRect.origin.y + m_caretRect.size.height +
                                                  kSmallSystemFontSize);
        m_caretRect.size.height = 0;
        m_isKeyboardShown = true;
        break;
    case KeyboardWillHide:
        dispatcher->dispatchKeyboardWillHide(info);
        break;
    case KeyboardDidHide:
        m_caretRect = CCRect(0, 0, 0, 0);
        dispatcher->dispatchKeyboardDidHide(info);
        m_isKeyboardShown = false;
        break;
    }
}

void EAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    // A desktop window has no keyboard covering it and cannot slide: nothing moves.
    (void)duration;
    (void)distance;
}

void EAGLView::doAnimationWhenAnotherEditBeClicked() {
    if (!m_hasKeyboardShowNotification) return;
    const StoredNotification stored = m_keyboardShowNotification;
    onUIKeyboardNotification(KeyboardWillShow, stored.begin, stored.end, stored.duration);
}

void EAGLView::pollEvents() { pollEvents(*this); }

void EAGLView::pollEvents(PlatformEventSink& door) {
    if (m_window == nullptr) return;
    // Handlers may close the window or release the view; keep it for this pass.
    retain();
    m_window->pollEvents(door);
    release();
}

void EAGLView::onTouches(PlatformTouchPhase phase, int count, const int ids[], const float xs[],
                         const float ys[]) {
    switch (phase) {
    case PlatformTouchPhase::Began:
        touchesBegan(count, ids, xs, ys);
        break;
    case PlatformTouchPhase::Moved:
        touchesMoved(count, ids, xs, ys);
        break;
    case PlatformTouchPhase::Ended:
        touchesEnded(count, ids, xs, ys);
        break;
    case PlatformTouchPhase::Cancelled:
        touchesCancelled(count, ids, xs, ys);
        break;
    }
}

void EAGLView::onTextInput(const char* utf8) {
    if (isFirstResponder()) insertText(utf8);
}

void EAGLView::onTextEditing(const char* utf8) {
    if (!isFirstResponder()) return;
    // An empty composition means it was committed (as text input) or abandoned.
    if (utf8 == nullptr || utf8[0] == '\0') {
        m_markedText.clear();
    } else {
        setMarkedText(utf8);
    }
}

bool EAGLView::fieldTakesKey(PlatformKey key) {
    if (!isFirstResponder()) return false;
    // The window reports a press to the layers before it reports it here: a layer that
    // opened a field on hearing it (Return opening a chat line) had the press, which
    // is not typed into that field too. The field takes the key's next press.
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    CCKeyboardDispatcher* keys = director != nullptr ? director->getKeyboardDispatcher() : nullptr;
    if (keys == nullptr) return true;
    // The keys the window reports as each.
    const char* names[2] = {nullptr, nullptr};
    switch (key) {
    case PlatformKey::Backspace:
        names[0] = "backspace";
        break;
    case PlatformKey::Return:
        names[0] = "return";
        names[1] = "kp_enter";
        break;
    case PlatformKey::Back:
        names[0] = "escape";
        names[1] = "back";
        break;
    case PlatformKey::Menu:
        break;
    }
    for (const char* name : names) {
        if (name != nullptr && keys->isKeyDownForReceivers(name)) return false;
    }
    return true;
}

void EAGLView::onKey(PlatformKey key) {
    // The developer looks at the error shown on screen: the key puts it away.
    if (ScriptErrorOverlay::dismissOnKey()) return;
    switch (key) {
    case PlatformKey::Backspace:
        if (fieldTakesKey(key)) deleteBackward();
        break;
    case PlatformKey::Return:
        if (fieldTakesKey(key)) insertText("\n");
        break;
    case PlatformKey::Back:
        // A text field that has the keyboard takes the back key to close it, as a
        // phone's keyboard does; the next one reaches the layers.
        if (fieldTakesKey(key)) {
            closeKeyboard();
        } else {
            dispatchKeypad(kTypeBackClicked);
        }
        break;
    case PlatformKey::Menu:
        dispatchKeypad(kTypeMenuClicked);
        break;
    }
}

void EAGLView::closeKeyboard() {
    // The field is told, as when it ends editing itself; a field that refuses keeps
    // the keyboard.
    CCIMEDispatcher* ime = CCIMEDispatcher::sharedDispatcher();
    if (CCIMEDelegate* field = ime->attachedDelegate()) {
        field->detachWithIME();
        if (ime->attachedDelegate() != nullptr) return;
    }
    if (isFirstResponder()) resignFirstResponder();
}

void EAGLView::onKeyboardKey(bool down, const char* name) {
    // The press that puts a shown script error away is the panel's: the key is down,
    // and neither it nor its repeats and release reach the layers.
    if (down && ScriptErrorOverlay::dismissOnKey()) {
        desktop_input::key(true, name, false);
        return;
    }
    // A text field that has the keyboard takes the keys, as typing.
    desktop_input::key(down, name, !isFirstResponder());
}

void EAGLView::onMouseWheel(float dx, float dy, float x, float y) {
    const WindowScale scale = windowScale();
    desktop_input::mouseWheel(dx, dy, scale.toPixels(x), scale.toPixels(y));
}

void EAGLView::onMouseButton(bool down, int button, float x, float y) {
    const WindowScale scale = windowScale();
    desktop_input::mouseButton(down, button, scale.toPixels(x), scale.toPixels(y));
}

void EAGLView::onMouseMove(float x, float y) {
    const WindowScale scale = windowScale();
    desktop_input::mouseMove(scale.toPixels(x), scale.toPixels(y));
}

void EAGLView::onGamepadConnected(int id, bool connected) { desktop_input::gamepadConnected(id, connected); }

void EAGLView::onGamepadButton(int id, bool down, const char* button) {
    desktop_input::gamepadButton(id, down, button);
}

void EAGLView::onGamepadAxis(int id, const char* axis, float value) { desktop_input::gamepadAxis(id, axis, value); }

void EAGLView::dispatchKeypad(int key) {
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr || director->getKeypadDispatcher() == nullptr) return;
    director->getKeypadDispatcher()->dispatchKeypadMSG(static_cast<ccKeypadMSGType>(key));
}

void EAGLView::lifecycle(EAGLViewLifecycleEvent event) {
    if (m_lifecycleHandler) m_lifecycleHandler(event);
}

void EAGLView::onFocusChanged(bool focused) {
    lifecycle(focused ? EAGLViewLifecycleEvent::BecomeActive : EAGLViewLifecycleEvent::ResignActive);
}

void EAGLView::onMinimisedChanged(bool minimised) {
    lifecycle(minimised ? EAGLViewLifecycleEvent::EnterBackground
                        : EAGLViewLifecycleEvent::EnterForeground);
}

void EAGLView::onResized(int width, int height) {
    if (m_window == nullptr) return;
    // The window's own report gives the size it has; an input file's resize line gives
    // the size its window is to take.
    if ((width != m_window->windowWidth() || height != m_window->windowHeight()) &&
        !m_window->setWindowSize(width, height)) {
        std::printf("engine: the window cannot be made %dx%d; it stays %dx%d\n", width, height,
                    m_window->windowWidth(), m_window->windowHeight());
        std::fflush(stdout);
    }
    // The window reports a change of the display's scale (it went to another screen,
    // or the player set the screen's scale) as a change of its size: the pointer's
    // units are read at the scale the window has now.
    const float scale = m_window->contentScale();
    if (scale > 0 && std::isfinite(scale)) m_contentScaleFactor = scale;
    layoutSubviews();
}

void EAGLView::onQuitRequested() {
    m_quitRequested = true;
    lifecycle(EAGLViewLifecycleEvent::QuitRequested);
}
