// WidgetImages.cpp: loading and stretching the images of the widgets.
#include "gui/WidgetImages.h"

#include <cmath>
#include <utility>

#include "base/CCPointExtension.h"
#include "control/CCScale9Sprite.h"
#include "gui/UIWidget.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "textures/CCProtocols.h"

namespace widget_images {

namespace {

ImageFailureReport* g_report = nullptr;

void sayImageFailure(const std::string& what) {
    if (g_report != nullptr) {
        g_report->say(what);
    } else {
        CCLogCall("widget: %s", ccTextForLog(what).c_str());
    }
}

}  // namespace

ImageFailureReport::ImageFailureReport(std::function<void(const std::string&)> say)
    : m_say(std::move(say)), m_previous(g_report) {
    g_report = this;
}

ImageFailureReport::~ImageFailureReport() { g_report = m_previous; }

CCNode* createImageNode(bool scale9) {
    if (scale9) return CCScale9Sprite::create();
    return CCSprite::create();
}

bool loadImage(CCNode* node, bool scale9, const char* name, int texType) {
    if (node == nullptr || name == nullptr || name[0] == '\0') return false;
    bool loaded = false;
    if (texType == UI_TEX_TYPE_PLIST &&
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) == nullptr) {
        sayImageFailure(std::string("no sprite frame ") + name);
        return false;
    }
    if (scale9) {
        CCScale9Sprite* image = static_cast<CCScale9Sprite*>(node);
        if (texType == UI_TEX_TYPE_LOCAL) loaded = image->initWithFile(name);
        else if (texType == UI_TEX_TYPE_PLIST) loaded = image->initWithSpriteFrameName(name);
    } else {
        CCSprite* image = static_cast<CCSprite*>(node);
        if (texType == UI_TEX_TYPE_LOCAL) loaded = image->initWithFile(name);
        else if (texType == UI_TEX_TYPE_PLIST) loaded = image->initWithSpriteFrameName(name);
    }
    if (!loaded) sayImageFailure(std::string("cannot load image ") + name);
    return loaded;
}

void takeWidgetLook(CCNode* node, UIWidget* widget) {
    CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(node);
    if (rgba == nullptr) return;
    // An image whose parent cascades (the widget's render node, or a node of
    // the widget's own on it; no parent yet means the render node, where the
    // image is about to go) gets the widget's colour and opacity from that
    // cascade. Made its own as well, they would count twice from the next
    // change on: a widget faded out while its images loaded would stay
    // invisible when faded in again.
    CCNode* parent = node->getParent() != nullptr ? node->getParent() : widget->getRenderer();
    CCRGBAProtocol* look = dynamic_cast<CCRGBAProtocol*>(parent);
    if (look != nullptr && look->isCascadeColorEnabled()) {
        rgba->updateDisplayedColor(look->getDisplayedColor());
    } else {
        rgba->setColor(widget->getColor());
    }
    if (look != nullptr && look->isCascadeOpacityEnabled()) {
        rgba->updateDisplayedOpacity(look->getDisplayedOpacity());
    } else {
        rgba->setOpacity(static_cast<GLubyte>(widget->getOpacity()));
    }
}

bool loadWidgetImage(UIWidget* widget, CCNode* node, bool scale9, const char* name, int texType,
                     std::string* nameField, int* typeField) {
    if (name == nullptr || name[0] == '\0' || node == nullptr) return false;
    // An unknown kind is stored with the name and loads nothing.
    if (nameField != nullptr) *nameField = name;
    *typeField = texType;
    loadImage(node, scale9, name, texType);
    takeWidgetLook(node, widget);
    return true;
}

void showOnly(CCNode* shown, CCNode* first, CCNode* second, CCNode* third) {
    for (CCNode* image : {first, second, third}) {
        if (image != nullptr) image->setVisible(image == shown);
    }
}

void cropToFraction(CCSprite* sprite, const CCSize& textureSize, float fraction, int texType) {
    CCPoint origin = CCPointZero;
    if (texType == UI_TEX_TYPE_PLIST) {
        const CCRect rect = sprite->getTextureRect();
        origin = ccp(std::trunc(rect.origin.x), std::trunc(rect.origin.y));
    }
    sprite->setTextureRect(CCRect(origin.x, origin.y, textureSize.width * fraction, textureSize.height));
}

void stretchFrom(CCNode* node, const CCSize& source, const CCSize& size) {
    if (node == nullptr) return;
    if (source.width <= 0 || source.height <= 0) {
        node->setScale(1.0f);
        return;
    }
    node->setScaleX(size.width / source.width);
    node->setScaleY(size.height / source.height);
}

void stretchTo(CCNode* node, const CCSize& size) {
    if (node == nullptr) return;
    stretchFrom(node, node->getContentSize(), size);
}

void followWidgetSize(CCNode* node, bool ignoreSize, CCSize* size) {
    if (ignoreSize) {
        node->setScale(1.0f);
        *size = node->getContentSize();
        return;
    }
    stretchTo(node, *size);
}

void setPreferredSize(CCNode* node, const CCSize& size) {
    if (CCScale9Sprite* image = dynamic_cast<CCScale9Sprite*>(node)) image->setPreferredSize(size);
}

void setCapInsets(CCNode* node, const CCRect& insets) {
    if (CCScale9Sprite* image = dynamic_cast<CCScale9Sprite*>(node)) image->setCapInsets(insets);
}

}  // namespace widget_images
