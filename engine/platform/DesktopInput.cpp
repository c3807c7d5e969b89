// DesktopInput.cpp: window input beyond touches and typing, to the dispatchers.
#include "platform/DesktopInput.h"

#include "director/CCDirector.h"
#include "input/CCGamepadDispatcher.h"
#include "input/CCKeyboardDispatcher.h"
#include "input/CCMouseDispatcher.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLView.h"
#include "platform/CCFileUtils.h"
#include "platform/PlatformWindow.h"

#include <cstdint>
#include <filesystem>

namespace desktop_input {

namespace {

CCDirector* director() { return CCDirector::sharedDirectorIfAny(); }

}  // namespace

void loadGamepadMappings(PlatformWindow& window) {
    const std::string root = CCFileUtils::getResourceRoot();
    if (root.empty()) return;
    const std::string path = (std::filesystem::path(root) / "gamecontrollerdb.txt").string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    // The platform library opens and reads the file to its end: a FIFO there held
    // the window's opening until a writer came, and a folder or a device has no
    // end or no mappings. Logged as the file utilities log such a file.
    if (!CCFileUtils::isRegularFile(path)) return;
    // The library reads the whole file into memory before it parses a line.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > static_cast<std::uintmax_t>(kMaxGamepadMappingsBytes)) {
        CCLog("%s: controller mappings of %ju bytes, more than the %lld read; none added", path.c_str(), size,
              kMaxGamepadMappingsBytes);
        return;
    }
    std::string error;
    if (!window.addGamepadMappings(path, error)) CCLog("%s", error.c_str());
}

CCPoint designPointOfPixel(float x, float y) {
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    CCDirector* d = director();
    if (view == nullptr || d == nullptr) return CCPoint(x, y);
    // As the GL view turns a touch's pixels into its location, and the touch
    // handlers turn that into design points.
    const CCRect& viewport = view->getViewPortRect();
    const float scaleX = view->getScaleX() != 0 ? view->getScaleX() : 1.0f;
    const float scaleY = view->getScaleY() != 0 ? view->getScaleY() : 1.0f;
    return d->convertToGL(CCPoint((x - viewport.origin.x) / scaleX, (y - viewport.origin.y) / scaleY));
}

void key(bool down, const char* name, bool toLayers) {
    if (director() == nullptr || director()->getKeyboardDispatcher() == nullptr || name == nullptr) return;
    director()->getKeyboardDispatcher()->dispatchKey(down, name, toLayers);
}

void mouseWheel(float dx, float dy, float x, float y) {
    if (director() == nullptr || director()->getMouseDispatcher() == nullptr) return;
    director()->getMouseDispatcher()->dispatchWheel(dx, dy, designPointOfPixel(x, y));
}

void mouseButton(bool down, int button, float x, float y) {
    if (director() == nullptr || director()->getMouseDispatcher() == nullptr) return;
    director()->getMouseDispatcher()->dispatchButton(down, button, designPointOfPixel(x, y));
}

void mouseMove(float x, float y) {
    if (director() == nullptr || director()->getMouseDispatcher() == nullptr) return;
    director()->getMouseDispatcher()->dispatchMove(designPointOfPixel(x, y));
}

void gamepadConnected(int id, bool connected) {
    if (director() == nullptr || director()->getGamepadDispatcher() == nullptr) return;
    director()->getGamepadDispatcher()->dispatchConnected(id, connected);
}

void gamepadButton(int id, bool down, const char* button) {
    if (director() == nullptr || director()->getGamepadDispatcher() == nullptr || button == nullptr) return;
    director()->getGamepadDispatcher()->dispatchButton(id, down, button);
}

void gamepadAxis(int id, const char* axis, float value) {
    if (director() == nullptr || director()->getGamepadDispatcher() == nullptr || axis == nullptr) return;
    director()->getGamepadDispatcher()->dispatchAxis(id, axis, value);
}

}  // namespace desktop_input
