// ColliderHullTest.cpp: the collider shapes of a moving bone are rebuilt as
// the convex hull of its contour, by the physics library, into an array of
// ours. The library's hull search reads one element past the points it
// places (the library is built without the address checker, so nothing
// reported it; an array that ended a mapping made the read crash). This
// executable's allocations made while a hull is taken end where an
// unreadable page begins, so any read past the end of an array stops the test.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <chipmunk/chipmunk.h>

#include "armature/datas/CCDatas.h"
#include "armature/physics/CCColliderDetector.h"
#include "base/CCAffineTransform.h"
#include "base/CCArray.h"
#include "base/CCGeometry.h"

namespace {

// Allocations made while guarded: each in pages of its own, its last byte
// just before a page that cannot be read or written.
struct GuardedBlock {
    void* mapping;
    std::size_t length;
    void* user;
};

int g_guardDepth = 0;
GuardedBlock g_blocks[256];
std::size_t g_blockCount = 0;

void* guardedAllocation(std::size_t size) {
    if (g_blockCount == sizeof(g_blocks) / sizeof(g_blocks[0])) return nullptr;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + 15) / 16 * 16;
    const std::size_t length = (rounded + page - 1) / page * page + page;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    char* guard = static_cast<char*>(mapping) + length - page;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(mapping, length);
        return nullptr;
    }
    void* user = guard - rounded;
    g_blocks[g_blockCount++] = {mapping, length, user};
    return user;
}

bool releaseGuarded(void* p) {
    for (std::size_t i = 0; i < g_blockCount; ++i) {
        if (g_blocks[i].user != p) continue;
        munmap(g_blocks[i].mapping, g_blocks[i].length);
        g_blocks[i] = g_blocks[--g_blockCount];
        return true;
    }
    return false;
}

void* allocate(std::size_t size) {
    if (g_guardDepth > 0) {
        if (void* p = guardedAllocation(size)) return p;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void release(void* p) {
    if (p == nullptr || (g_blockCount > 0 && releaseGuarded(p))) return;
    std::free(p);
}

class GuardedAllocations {
public:
    GuardedAllocations() { ++g_guardDepth; }
    ~GuardedAllocations() { --g_guardDepth; }
    GuardedAllocations(const GuardedAllocations&) = delete;
    GuardedAllocations& operator=(const GuardedAllocations&) = delete;
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

using Points = std::vector<std::pair<double, double>>;

Points sorted(Points points) {
    std::sort(points.begin(), points.end());
    return points;
}

}  // namespace

// Each contour is moved by the bone's transform and its shape becomes the
// hull of the moved points: every orientation, with points inside the hull
// and on its edges, takes the hull whole and reads nothing past its arrays.
TEST(ColliderHull, AMovedContourBecomesTheHullOfItsMovedPoints) {
    struct Case {
        const char* name;
        Points contour;
        Points hull;  // after the move by (20, 0)
    };
    const Case cases[] = {
        {"triangle, clockwise", {{0, 0}, {4, 0}, {4, -4}}, {{20, 0}, {24, 0}, {24, -4}}},
        {"triangle, counter-clockwise", {{4, -4}, {4, 0}, {0, 0}}, {{20, 0}, {24, 0}, {24, -4}}},
        {"square", {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {{18, -2}, {22, -2}, {22, 2}, {18, 2}}},
        {"square with a point inside and one on an edge",
         {{-2, -2}, {0, 0}, {2, -2}, {2, 0}, {2, 2}, {-2, 2}},
         {{18, -2}, {22, -2}, {22, 2}, {18, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCContourData* contour = new CCContourData();
        contour->init();
        for (const auto& [x, y] : c.contour) {
            CCPoint point(static_cast<float>(x), static_cast<float>(y));
            contour->addVertex(&point);
        }
        cpSpace* space = cpSpaceNew();
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(1, 1));
        CCColliderDetector* detector = new CCColliderDetector();
        detector->init();
        detector->addContour(contour);
        contour->release();
        detector->setBody(body);
        detector->setActive(true);
        {
            const GuardedAllocations guard;
            detector->applyTransform(CCAffineTransformMake(1, 0, 0, 1, 20, 0));
        }
        ColliderBody* collider = static_cast<ColliderBody*>(detector->getColliderBodyList()->objectAtIndex(0));
        cpShape* shape = collider->getShape();
        ASSERT_NE(shape, nullptr);
        Points shapePoints;
        for (int i = 0; i < cpPolyShapeGetCount(shape); ++i) {
            const cpVect v = cpPolyShapeGetVert(shape, i);
            shapePoints.emplace_back(v.x, v.y);
        }
        EXPECT_EQ(sorted(shapePoints), sorted(c.hull));
        detector->release();
        cpSpaceRemoveBody(space, body);
        cpBodyFree(body);
        cpSpaceFree(space);
    }
}
