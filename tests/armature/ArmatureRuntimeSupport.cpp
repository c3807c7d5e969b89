/*
 * Puts one 4 x 4 sprite frame into the shared sprite frame cache, where skins find it by name.
 */
#include "ArmatureRuntimeFixture.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "textures/CCTexture2D.h"

void ArmatureRuntimeTest::addRedFrame() {
    CCTexture2D* texture = render_test::makeQuadrantTexture(4);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)), "red.png");
}
