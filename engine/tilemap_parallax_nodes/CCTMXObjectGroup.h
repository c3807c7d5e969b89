// CCTMXObjectGroup.h: a group of free-placed objects of a tile map, each a
// dictionary of texts, with the group's own properties.
#ifndef ENGINE_TILEMAP_PARALLAX_NODES_CCTMXOBJECTGROUP_H
#define ENGINE_TILEMAP_PARALLAX_NODES_CCTMXOBJECTGROUP_H

#include <string>

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCArray;
class CCDictionary;
class CCString;

class CCTMXObjectGroup : public CCObject {
public:
    CCTMXObjectGroup();
    ~CCTMXObjectGroup() override;

    virtual const CCPoint& getPositionOffset() { return m_tPositionOffset; }
    virtual void setPositionOffset(const CCPoint& offset) { m_tPositionOffset = offset; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    // Retains the new dictionary, releases the old one.
    virtual void setProperties(CCDictionary* properties);
    virtual CCArray* getObjects() { return m_pObjects; }
    // Retains the new array, releases the old one.
    virtual void setObjects(CCArray* objects);

    const char* getGroupName() { return m_sGroupName.c_str(); }
    void setGroupName(const char* groupName) { m_sGroupName = groupName != nullptr ? groupName : ""; }

    // The group property, or null.
    CCString* propertyNamed(const char* propertyName);
    // The first object whose "name" text equals name, or null.
    CCDictionary* objectNamed(const char* objectName);

private:
    CCTMXObjectGroup(const CCTMXObjectGroup&) = delete;
    CCTMXObjectGroup& operator=(const CCTMXObjectGroup&) = delete;

    CCPoint m_tPositionOffset;
    CCDictionary* m_pProperties;  // retained
    CCArray* m_pObjects;          // retained
    std::string m_sGroupName;
};

#endif  // ENGINE_TILEMAP_PARALLAX_NODES_CCTMXOBJECTGROUP_H
