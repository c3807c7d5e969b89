// ccMacros.h: the small macros every engine file leans on: safe retain/release
// and delete, assertions, angle conversion, property boilerplate and the
// container walks.
#ifndef ENGINE_BASE_CCMACROS_H
#define ENGINE_BASE_CCMACROS_H

#include <cassert>
#include <cfloat>
#include <cstdlib>

#include "platform/CCCommon.h"

// Programming errors only: a failed check is logged, and debug builds stop
// there. Never use it on values that scripts or resource files hand in; those
// get a logged error and a harmless return instead.
#ifndef NDEBUG
#define CCAssert(cond, msg)                                                          \
    do {                                                                             \
        if (!(cond)) {                                                               \
            CCLog("Assert failed: %s (%s:%d)", (msg) ? (msg) : "", __FILE__, __LINE__); \
            assert(cond);                                                            \
        }                                                                            \
    } while (0)
#else
#define CCAssert(cond, msg)                                                          \
    do {                                                                             \
        if (!(cond)) {                                                               \
            CCLog("Assert failed: %s (%s:%d)", (msg) ? (msg) : "", __FILE__, __LINE__); \
        }                                                                            \
    } while (0)
#endif

#define CC_SAFE_DELETE(p)       do { delete (p); (p) = nullptr; } while (0)
#define CC_SAFE_DELETE_ARRAY(p) do { delete[] (p); (p) = nullptr; } while (0)
#define CC_SAFE_FREE(p)         do { if (p) { free(p); (p) = nullptr; } } while (0)
#define CC_SAFE_RELEASE(p)      do { if (p) { (p)->release(); } } while (0)
#define CC_SAFE_RELEASE_NULL(p) do { if (p) { (p)->release(); (p) = nullptr; } } while (0)
#define CC_SAFE_RETAIN(p)       do { if (p) { (p)->retain(); } } while (0)
#define CC_BREAK_IF(cond)       if (cond) break
#define CC_UNUSED_PARAM(unusedparam) (void)(unusedparam)

#define CC_SWAP(x, y, type) \
    do {                    \
        type temp = (x);    \
        (x) = (y);          \
        (y) = temp;         \
    } while (0)

#define CC_DEGREES_TO_RADIANS(angle) ((angle) * 0.01745329252f)  // PI / 180
#define CC_RADIANS_TO_DEGREES(angle) ((angle) * 57.29577951f)    // 180 / PI

// A number in [0, 1] and in [-1, 1], from the process-wide rand() sequence.
#define CCRANDOM_0_1() ((float)rand() / (float)RAND_MAX)
#define CCRANDOM_MINUS1_1() ((CCRANDOM_0_1() * 2.0f) - 1.0f)

// Classes are not exported from a shared library; kept so declarations read alike.
#define CC_DLL

// Property boilerplate. varType, the member, the accessor name stem.
#define CC_PROPERTY_READONLY(varType, varName, funName) \
protected:                                              \
    varType varName;                                    \
public:                                                 \
    virtual varType get##funName(void);

#define CC_PROPERTY_READONLY_PASS_BY_REF(varType, varName, funName) \
protected:                                                          \
    varType varName;                                                \
public:                                                             \
    virtual const varType& get##funName(void);

#define CC_PROPERTY(varType, varName, funName) \
protected:                                     \
    varType varName;                           \
public:                                        \
    virtual varType get##funName(void);        \
    virtual void set##funName(varType var);

#define CC_PROPERTY_PASS_BY_REF(varType, varName, funName) \
protected:                                                 \
    varType varName;                                       \
public:                                                    \
    virtual const varType& get##funName(void);             \
    virtual void set##funName(const varType& var);

#define CC_SYNTHESIZE_READONLY(varType, varName, funName) \
protected:                                                \
    varType varName;                                      \
public:                                                   \
    virtual varType get##funName(void) const { return varName; }

#define CC_SYNTHESIZE_READONLY_PASS_BY_REF(varType, varName, funName) \
protected:                                                            \
    varType varName;                                                  \
public:                                                               \
    virtual const varType& get##funName(void) const { return varName; }

#define CC_SYNTHESIZE(varType, varName, funName)                      \
protected:                                                            \
    varType varName;                                                  \
public:                                                               \
    virtual varType get##funName(void) const { return varName; }      \
    virtual void set##funName(varType var) { varName = var; }

#define CC_SYNTHESIZE_PASS_BY_REF(varType, varName, funName)               \
protected:                                                                 \
    varType varName;                                                       \
public:                                                                    \
    virtual const varType& get##funName(void) const { return varName; }    \
    virtual void set##funName(const varType& var) { varName = var; }

// The member must be a pointer to a CCObject; the setter retains the new value
// before releasing the old one, so setting the held object again is safe.
#define CC_SYNTHESIZE_RETAIN(varType, varName, funName)                   \
private:                                                                  \
    varType varName;                                                      \
public:                                                                   \
    virtual varType get##funName(void) const { return varName; }          \
    virtual void set##funName(varType var) {                              \
        if (varName != var) {                                             \
            CC_SAFE_RETAIN(var);                                          \
            CC_SAFE_RELEASE(varName);                                     \
            varName = var;                                                \
        }                                                                 \
    }

#define CC_CONCAT_IMPL_(a, b) a##b
#define CC_CONCAT_(a, b) CC_CONCAT_IMPL_(a, b)

// Null-safe helpers of the walks below (functions, so that passing `this`
// draws no warning about comparing it with null).
template <class A>
inline unsigned int cc_array_count_(const A* a) {
    return a != nullptr ? a->data->num : 0;
}
template <class D>
inline auto cc_dict_head_(const D* d) -> decltype(d->m_pElements) {
    return d != nullptr ? d->m_pElements : nullptr;
}

// Walks a CCArray* (which may be null) from the first element to the last,
// stopping early at a null element. The walk is by index, so appending inside
// the body is safe; removing elements inside the body skips some: walk a copy
// or backwards for that. __object__ must be a CCObject* lvalue.
#define CCARRAY_FOREACH(__array__, __object__) \
    CC_ARRAY_FOREACH_IMPL_(__array__, __object__, CC_CONCAT_(cc_i_, __COUNTER__))
#define CC_ARRAY_FOREACH_IMPL_(__array__, __object__, __ix__)                     \
    for (unsigned int __ix__ = 0; __ix__ < cc_array_count_(__array__) &&          \
                                  ((__object__) = (__array__)->data->arr[__ix__]) != nullptr; \
         ++__ix__)

// From the last element to the first; removing the current element is safe.
#define CCARRAY_FOREACH_REVERSE(__array__, __object__) \
    CC_ARRAY_FOREACH_REVERSE_IMPL_(__array__, __object__, CC_CONCAT_(cc_i_, __COUNTER__))
#define CC_ARRAY_FOREACH_REVERSE_IMPL_(__array__, __object__, __ix__)               \
    for (unsigned int __ix__ = cc_array_count_(__array__);                          \
         __ix__ > 0 && __ix__ <= cc_array_count_(__array__) &&                      \
         ((__object__) = (__array__)->data->arr[__ix__ - 1]) != nullptr;            \
         --__ix__)

// Walks a CCDictionary* (which may be null) in insertion order; __el__ is a
// CCDictElement* lvalue. Removing the current element inside the body is safe.
#define CCDICT_FOREACH(__dict__, __el__) \
    CC_DICT_FOREACH_IMPL_(__dict__, __el__, CC_CONCAT_(cc_next_, __COUNTER__))
#define CC_DICT_FOREACH_IMPL_(__dict__, __el__, __nx__)                                      \
    for (CCDictElement* __nx__ = ((__el__) = cc_dict_head_(__dict__)) != nullptr             \
                                     ? static_cast<CCDictElement*>((__el__)->hh.next)         \
                                     : nullptr;                                               \
         (__el__) != nullptr;                                                                 \
         (__el__) = __nx__,                                                                   \
                       __nx__ = (__el__) != nullptr                                           \
                                    ? static_cast<CCDictElement*>((__el__)->hh.next)          \
                                    : nullptr)

#endif
