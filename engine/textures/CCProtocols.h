// CCProtocols.h: the interfaces of nodes that draw with a blend function and with a
// texture. A texture with premultiplied alpha draws with (GL_ONE,
// GL_ONE_MINUS_SRC_ALPHA), any other with (GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA).
#ifndef ENGINE_TEXTURES_CCPROTOCOLS_H
#define ENGINE_TEXTURES_CCPROTOCOLS_H

#include "base/ccTypes.h"

class CCTexture2D;

class CCBlendProtocol {
public:
    virtual ~CCBlendProtocol() {}
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc() = 0;
};

class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* getTexture() = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;
};

#endif  // ENGINE_TEXTURES_CCPROTOCOLS_H
