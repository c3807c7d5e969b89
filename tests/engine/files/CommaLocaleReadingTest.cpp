// CommaLocaleReadingTest.cpp: numbers in files and in the engine's texts are
// written with a point; a script that sets a locale with a decimal comma
// (os.setlocale) must not change what they read as.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FilesTestSupport.h"
#include "base/CCArray.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCDictionary.h"
#include "base/CCNS.h"
#include "base/CCString.h"
#include "platform/CCFileUtils.h"
#include "support/CommaLocale.h"
#include "support/ccNumberText.h"
#include "support/user_default/CCUserDefault.h"
#include "tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

namespace {

// Every size, position and opacity that is tested here has a fraction. A reader that stopped at
// the point would turn 10.5 into 10 and the opacity 0.5 into 0, so a wrong reading can't pass by
// chance.
const char kMap[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
<layer name="half" width="2" height="2" opacity="0.5"><data><tile gid="0"/><tile gid="0"/><tile gid="0"/><tile gid="0"/></data></layer>
<objectgroup name="things"><object name="door" x="10.5" y="2.25" width="1.75" height="3.5"/></objectgroup>
</map>
)";

// Numbers shown with a point whatever the locale.
std::string shown(double value) { return ccPlainRealText(value); }

CCTMXMapInfo* readMap() { return CCTMXMapInfo::formatWithXML(kMap, ""); }

// Parses the map anew on each call, so the number is read under the locale in force at that
// moment. A missing map, object or key comes back as a marker text instead of a crash.
std::string objectValue(const char* key) {
    CCTMXMapInfo* info = readMap();
    if (info == nullptr || info->getObjectGroups()->count() == 0) return "<no map>";
    CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    CCDictionary* door = group->objectNamed("door");
    CCString* value = door != nullptr ? dynamic_cast<CCString*>(door->objectForKey(key)) : nullptr;
    return value != nullptr ? value->getCString() : "<absent>";
}

// A setting kept as a real, flushed, and read back by a new store.
double settingReadBack(double value) {
    CCUserDefault::sharedUserDefault()->setDoubleForKey("ratio", value);
    CCUserDefault::sharedUserDefault()->setFloatForKey("volume", static_cast<float>(value));
    // The flush has to come before the purge, and the purge before the next read. Without the
    // purge, the getters below would ask the same store that was just set, and the number might
    // never pass through its written form.
    CCUserDefault::sharedUserDefault()->flush();
    CCUserDefault::purgeSharedUserDefault();
    // 1.5 is exact as a float too, so both getters should give 1.5 and the sum 3. A loss in either
    // one shows in the sum.
    return CCUserDefault::sharedUserDefault()->getDoubleForKey("ratio") +
           CCUserDefault::sharedUserDefault()->getFloatForKey("volume");
}

TEST(CommaLocaleReading, NumbersWrittenWithAPointReadAsInTheCLocale) {
    struct Case {
        const char* name;
        std::function<std::string()> read;
    };
    // The cases hold functions, not values, so that the same reading can run once before the
    // locale changes and once after.
    const std::vector<Case> cases = {
        {"a string's doubleValue", [] { return shown(CCString("2.5").doubleValue()); }},
        {"a string's floatValue", [] { return shown(CCString("0.75").floatValue()); }},
        {"a point in braces", [] {
             // The comma here separates the coordinates, while the point belongs to the numbers. A
             // reader that followed the locale would stop at the point and give 1 for 1.5.
             const CCPoint p = CCPointFromString("{1.5,2.25}");
             return shown(p.x) + " " + shown(p.y);
         }},
        {"a rectangle in braces", [] {
             const CCRect r = CCRectFromString("{{0.5,1.5},{2.5,3.5}}");
             return shown(r.origin.x) + " " + shown(r.size.height);
         }},
        {"a map layer's opacity", [] {
             CCTMXMapInfo* info = readMap();
             if (info == nullptr || info->getLayers()->count() == 0) return std::string("<no map>");
             return std::to_string(static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(0))->m_cOpacity);
         }},
        {"a map object's x", [] { return objectValue("x"); }},
        {"a map object's y", [] { return objectValue("y"); }},
        {"a setting read back", [] { return shown(settingReadBack(1.5)); }},
    };
    // These readings must be taken before the locale object below exists, since they are what the
    // later ones are compared with.
    std::vector<std::string> inC;
    for (const Case& c : cases) inC.push_back(c.read());

    // A named object, so it lasts until the end of the test and covers all the readings below. The
    // process id in the path keeps test processes that run at the same time apart.
    const CommaLocale comma(std::filesystem::temp_directory_path() / ("comma-reading-" + std::to_string(getpid())));
    if (!comma.set) GTEST_SKIP() << comma.why;
    // Reading stops at the comma and keeps the 0 before it. With a decimal comma in force, a
    // reader that followed the locale would give 0.5.
    EXPECT_EQ(CCString("0,5").doubleValue(), 0.0) << "a comma is no decimal point in the engine's texts";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(cases[i].read(), inC[i]);
    }
    CCPoolManager::sharedPoolManager()->pop();
    CCUserDefault::purgeSharedUserDefault();
    CCFileUtils::purgeFileUtils();
}

}  // namespace
