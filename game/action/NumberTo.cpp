// NumberTo.cpp: the counting-number action.
#include "action/NumberTo.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/CCCreateHelpers.h"
#include "base/CCString.h"
#include "gui/UILabel.h"
#include "label_nodes/CCLabelAtlas.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"

namespace {

// Truncation toward zero that stays inside int for any float.
int32_t truncatedInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

NumberTo::NumberTo() : m_kind(kNtoNone), m_from(0.0f), m_to(0.0f), m_prefix(nullptr), m_textTarget(nullptr) {}

NumberTo::~NumberTo() {
    CC_SAFE_RELEASE(m_prefix);
    CC_SAFE_RELEASE(m_textTarget);
}

NumberTo* NumberTo::create(float duration, float from, float to) {
    NumberTo* action = new NumberTo();
    return autoreleasedOrDeleted(action, action->initWithDuration(duration, from, to));
}

bool NumberTo::initWithDuration(float duration, float from, float to) {
    if (!CCActionInterval::initWithDuration(duration)) return false;
    m_from = from;
    m_to = to;
    return true;
}

void NumberTo::setPrefix(const char* prefix) {
    CCString* next = prefix != nullptr ? new CCString(prefix) : nullptr;
    CC_SAFE_RELEASE(m_prefix);
    m_prefix = next;
}

void NumberTo::setTarget(char kind, CCObject* target) {
    CC_SAFE_RETAIN(target);
    CC_SAFE_RELEASE(m_textTarget);
    m_textTarget = target;
    m_kind = static_cast<signed char>(kind);
}

CCObject* NumberTo::copyWithZone(CCZone*) {
    // A copy counts the same way but writes nowhere until given a target.
    NumberTo* copy = new NumberTo();
    copy->initWithDuration(m_fDuration, m_from, m_to);
    return copy;
}

void NumberTo::startWithTarget(CCNode* pTarget) { CCActionInterval::startWithTarget(pTarget); }

void NumberTo::update(float time) {
    if (m_textTarget == nullptr) return;
    // The end shows `to` itself, whatever rounding the product gives: the end
    // of the action's own clock, or t = 1 from a sequence or repeat that
    // ends it without running that clock.
    const float value = isDone() || time == 1.0f ? m_to : m_from + (m_to - m_from) * time;
    std::string text = m_prefix != nullptr ? m_prefix->getCString() : "";
    text += std::to_string(truncatedInt(value));
    switch (m_kind) {
        case kNtoCCLabelTTF:
            if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(m_textTarget)) label->setString(text.c_str());
            break;
        case kNtoCCLabelBMFont:
            if (CCLabelBMFont* label = dynamic_cast<CCLabelBMFont*>(m_textTarget)) label->setString(text.c_str());
            break;
        case kNtoCCLabelAtlas:
            if (CCLabelAtlas* label = dynamic_cast<CCLabelAtlas*>(m_textTarget)) label->setString(text.c_str());
            break;
        case kNtoUILabel:
            if (UILabel* label = dynamic_cast<UILabel*>(m_textTarget)) label->setText(text.c_str());
            break;
        default: break;
    }
}
