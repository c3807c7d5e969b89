// PaintedTexture.h: a node that draws its children into a render texture, then
// shows the texture through the render texture's own sprite, placed, turned and
// scaled as asked: the children's quads must land in the target and the
// target's sprite must join the frame's quads.
#ifndef TESTS_ENGINE_RENDER_SUPPORT_PAINTEDTEXTURE_H
#define TESTS_ENGINE_RENDER_SUPPORT_PAINTEDTEXTURE_H

#include "misc_nodes/CCRenderTexture.h"
#include "nodes/CCNode.h"
#include "support/RenderTestSupport.h"

namespace render_test {

class PaintedTexture : public CCNode {
public:
    static PaintedTexture* create(const CCPoint& position, float rotation, float scale) {
        PaintedTexture* node = new PaintedTexture();
        node->m_target = CCRenderTexture::create(kTargetWidth, kTargetHeight);
        node->m_target->retain();
        node->m_target->setPosition(position);
        if (rotation != 0) node->m_target->setRotation(rotation);
        if (scale != 1) node->m_target->setScale(scale);
        node->autorelease();
        return node;
    }
    ~PaintedTexture() override { CC_SAFE_RELEASE(m_target); }
    void visit() override {
        m_target->beginWithClear(0.1f, 0.2f, 0.3f, 0.5f);
        CCNode::visit();
        m_target->end();
        m_target->visit();
    }

private:
    CCRenderTexture* m_target = nullptr;
};

}  // namespace render_test

#endif
