// CCTMXObjectGroup.cpp: object groups of tile maps and their look-ups by name.
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"

#include <cstring>

#include "base/CCArray.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"

// Holds a property dictionary and an object array, both retained, and answers text look-ups
// against them. The constructor makes both, so a new group can be searched at once; the setters
// swap them and the destructor releases them. Either may be set to null, and its look-up then
// returns null.
CCTMXObjectGroup::CCTMXObjectGroup()
    : m_tPositionOffset(CCPointZero), m_pProperties(new CCDictionary()), m_pObjects(new CCArray()) {
    m_pObjects->init();
}

CCTMXObjectGroup::~CCTMXObjectGroup() {
    CC_SAFE_RELEASE(m_pObjects);
    CC_SAFE_RELEASE(m_pProperties);
}

void CCTMXObjectGroup::setProperties(CCDictionary* properties) {
    // Retained before the release, so setting the dictionary already held does not free it in
    // between.
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXObjectGroup::setObjects(CCArray* objects) {
    CC_SAFE_RETAIN(objects);
    CC_SAFE_RELEASE(m_pObjects);
    m_pObjects = objects;
}

CCString* CCTMXObjectGroup::propertyNamed(const char* propertyName) {
    if (propertyName == nullptr || m_pProperties == nullptr) return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

CCDictionary* CCTMXObjectGroup::objectNamed(const char* objectName) {
    if (objectName == nullptr || m_pObjects == nullptr) return nullptr;
    for (unsigned int i = 0; i < m_pObjects->count(); ++i) {
        CCDictionary* object = dynamic_cast<CCDictionary*>(m_pObjects->objectAtIndex(i));
        if (object == nullptr) break;
        CCString* name = dynamic_cast<CCString*>(object->objectForKey(std::string("name")));
        // An object without a "name" text is passed over and the search goes on.
        if (name != nullptr && std::strcmp(name->getCString(), objectName) == 0) return object;
    }
    return nullptr;
}
