// MoviePlayerViewController.cpp: the intro movie, decoded frame by frame into
// a texture drawn over everything else until the movie ends.
#include "MoviePlayerViewController.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <GLES2/gl2.h>

#include "director/CCDirector.h"
#include "layers_scenes/CCLayer.h"
#include "nodes/CCNode.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "platform/linux/MovieDecoder.h"
#include "scheduler/CCScheduler.h"
#include "shaders/ccGLStateCache.h"
#include "textures/CCTexture2D.h"

const char* const MoviePlayerViewController::kMovieFile = "start.mp4";

// The movie's picture: shown as the director's notification node, so it is
// drawn above every scene, on a black background, scaled to fit the window.
class MovieLayer : public CCNode {
public:
    static MovieLayer* create(std::unique_ptr<MovieDecoder> decoder,
                              MoviePlayerViewController* owner) {
        auto* layer = new MovieLayer(std::move(decoder), owner);
        layer->autorelease();
        return layer;
    }

    ~MovieLayer() override { CC_SAFE_RELEASE(m_texture); }

    void show(CCDirector* director) {
        m_director = director;
        m_previous = director->getNotificationNode();
        CC_SAFE_RETAIN(m_previous);
        const CCSize win = director->getWinSize();
        setContentSize(win);
        if (CCLayerColor* black = CCLayerColor::create(ccc4(0, 0, 0, 255))) {
            black->setContentSize(win);
            addChild(black, -1);
        }
        director->setNotificationNode(this);
        // Not paused: the scheduler pauses it with the rest when the game is.
        director->getScheduler()->scheduleUpdateForTarget(this, 0, false);
    }

    void hide() {
        if (m_director == nullptr) return;
        m_director->getScheduler()->unscheduleUpdateForTarget(this);
        if (m_director->getNotificationNode() == this) m_director->setNotificationNode(m_previous);
        CC_SAFE_RELEASE_NULL(m_previous);
        m_director = nullptr;
    }

    void update(float dt) override {
        if (m_owner == nullptr) return;
        m_elapsed += dt;
        // After a long stall, skip ahead rather than decode every late frame.
        bool fresh = false;
        for (int i = 0; i < 8 && m_elapsed >= m_shownUntil; ++i) {
            double pts = 0;
            if (!m_decoder->nextFrame(m_pixels, &pts)) {
                finish();
                return;
            }
            m_shownUntil = pts + m_decoder->getFrameInterval();
            fresh = true;
        }
        if (m_elapsed >= m_shownUntil) m_elapsed = m_shownUntil;
        if (fresh) upload();
    }

    void draw() override {
        if (m_texture == nullptr) return;
        const CCSize& win = getContentSize();
        const float w = static_cast<float>(m_decoder->getWidth());
        const float h = static_cast<float>(m_decoder->getHeight());
        const float scale = std::min(win.width / w, win.height / h);
        const float dw = w * scale;
        const float dh = h * scale;
        m_texture->drawInRect(CCRect((win.width - dw) / 2, (win.height - dh) / 2, dw, dh));
    }

    void detachOwner() { m_owner = nullptr; }

private:
    MovieLayer(std::unique_ptr<MovieDecoder> decoder, MoviePlayerViewController* owner)
        : m_decoder(std::move(decoder)), m_owner(owner) {}

    void upload() {
        const int w = m_decoder->getWidth();
        const int h = m_decoder->getHeight();
        if (m_texture == nullptr) {
            m_texture = new CCTexture2D();
            if (!m_texture->initWithData(m_pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h,
                                         CCSize(static_cast<float>(w), static_cast<float>(h)))) {
                CC_SAFE_RELEASE_NULL(m_texture);
            }
            return;
        }
        ccGLBindTexture2D(m_texture->getName());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
    }

    void finish() {
        MoviePlayerViewController* owner = m_owner;
        m_owner = nullptr;
        // The owner lets go of this layer; keep it alive until this call returns.
        retain();
        owner->movieFinishedCallback();
        autorelease();
    }

    std::unique_ptr<MovieDecoder> m_decoder;
    MoviePlayerViewController* m_owner;
    CCDirector* m_director = nullptr;
    CCNode* m_previous = nullptr;
    CCTexture2D* m_texture = nullptr;
    std::vector<unsigned char> m_pixels;
    double m_elapsed = 0;
    double m_shownUntil = 0;
};

namespace {

// Takes the movie off the screen and lets it go; it reports to its owner no more.
void dismiss(MovieLayer*& layer) {
    if (layer == nullptr) return;
    layer->detachOwner();
    layer->hide();
    layer->release();
    layer = nullptr;
}

}  // namespace

MoviePlayerViewController::MoviePlayerViewController() : m_playEnd(false), m_layer(nullptr) {}

MoviePlayerViewController::~MoviePlayerViewController() { dismiss(m_layer); }

void MoviePlayerViewController::play() {
    m_playEnd = false;
    CCDirector* director = CCDirector::sharedDirectorIfAny();
    if (director == nullptr || director->getOpenGLView() == nullptr) {
        CCLog("movie: no view to play %s on; skipped", kMovieFile);
        m_playEnd = true;
        return;
    }
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(kMovieFile);
    // The demuxer would wait on a FIFO for good: only a regular file reaches it
    // (a missing one does, for the decoder's own line).
    const bool special = files->isFileExist(path) && !CCFileUtils::isRegularFile(path);
    auto decoder = std::make_unique<MovieDecoder>();
    if (special || !decoder->open(path)) {
        // A missing or broken movie must not hold up the game that waits for its end.
        m_playEnd = true;
        return;
    }
    m_layer = MovieLayer::create(std::move(decoder), this);
    m_layer->retain();
    m_layer->show(director);
}

bool MoviePlayerViewController::isPlayEnd() { return m_playEnd; }

void MoviePlayerViewController::movieFinishedCallback() {
    dismiss(m_layer);
    m_playEnd = true;
}
