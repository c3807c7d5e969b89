// DictionaryHelper.cpp: null-tolerant forwarding to CSJsonDictionary.
#include "reader/DictionaryHelper.h"

#include <cfloat>
#include <cmath>

DictionaryHelper* DictionaryHelper::shareHelper() {
    static DictionaryHelper helper;
    return &helper;
}

cs::CSJsonDictionary* DictionaryHelper::getSubDictionary_json(cs::CSJsonDictionary* root, const char* key) {
    return root != nullptr ? root->getSubDictionary(key) : nullptr;
}

cs::CSJsonDictionary* DictionaryHelper::getDictionaryFromArray_json(cs::CSJsonDictionary* root,
                                                                    const char* arrayKey, int idx) {
    return root != nullptr ? root->getSubItemFromArray(arrayKey, idx) : nullptr;
}

int DictionaryHelper::getIntValue_json(cs::CSJsonDictionary* root, const char* key) {
    return root != nullptr ? root->getItemIntValue(key, 0) : 0;
}

float DictionaryHelper::getFloatValue_json(cs::CSJsonDictionary* root, const char* key) {
    if (root == nullptr) return 0.0f;
    const double value = root->getItemFloatValue(key, 0.0);
    // Halfway between the largest float and the next power of two: below it a
    // double rounds to a finite float (the largest one printed at a float's
    // full precision, 3.40282347e+38, reads a little above it), from it on to
    // infinity. Narrowing a double beyond the float range is undefined, so the
    // largest float is given by hand.
    const double roundsToInfinity = 3.4028235677973366e38;
    if (!std::isfinite(value) || std::fabs(value) >= roundsToInfinity) return 0.0f;
    if (std::fabs(value) > static_cast<double>(FLT_MAX)) return value < 0 ? -FLT_MAX : FLT_MAX;
    return static_cast<float>(value);
}

const char* DictionaryHelper::getStringValue_json(cs::CSJsonDictionary* root, const char* key) {
    return root != nullptr ? root->getItemStringValue(key) : nullptr;
}

bool DictionaryHelper::getBooleanValue_json(cs::CSJsonDictionary* root, const char* key) {
    return root != nullptr ? root->getItemBoolValue(key, false) : false;
}

int DictionaryHelper::getArrayCount_json(cs::CSJsonDictionary* root, const char* key) {
    return root != nullptr ? root->getArrayItemCount(key) : 0;
}

const char* DictionaryHelper::getStringValueFromArray_json(cs::CSJsonDictionary* root, const char* arrayKey,
                                                           int idx) {
    return root != nullptr ? root->getStringValueFromArray(arrayKey, idx) : nullptr;
}

bool DictionaryHelper::checkObjectExist_json(cs::CSJsonDictionary* root, const char* key) {
    return root != nullptr ? root->isKeyExist(key) : false;
}
