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
    // Narrowing a double beyond the float range is undefined.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) return 0.0f;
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
