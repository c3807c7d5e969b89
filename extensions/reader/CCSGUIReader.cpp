// CCSGUIReader.cpp: reading a layout document and the options every widget and
// container shares. Documents arrive with hot updates: every key is read through
// the forgiving dictionary, and file names that would leave the resource tree are
// refused.
#include "reader/CCSGUIReader.h"

#include <cfloat>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/CCPointExtension.h"
#include "base/ccTypes.h"
#include "director/CCDirector.h"
#include "gui/Layout.h"
#include "gui/UIHelper.h"
#include "gui/UIWidget.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "reader/CSJsonDictionary.h"
#include "reader/DictionaryHelper.h"

namespace {

CCSGUIReader* s_reader = nullptr;

using Dictionary = std::unique_ptr<cs::CSJsonDictionary>;

DictionaryHelper* helper() { return DictionaryHelper::shareHelper(); }

UIWidget* makeLayout() { return Layout::create(); }

// atoi with a defined result for any text: the value wrapped to 32 bits.
uint32_t partValue(const std::string& part) {
    const long long value = std::strtoll(part.c_str(), nullptr, 10);
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

ccColor3B colorOf(int r, int g, int b) {
    return ccc3(static_cast<GLubyte>(r & 0xFF), static_cast<GLubyte>(g & 0xFF), static_cast<GLubyte>(b & 0xFF));
}

}  // namespace

CCSGUIReader* CCSGUIReader::shareReader() {
    if (s_reader == nullptr) s_reader = new CCSGUIReader();
    return s_reader;
}

void CCSGUIReader::purgeCCSGUIReader() {
    CCSGUIReader* reader = s_reader;
    s_reader = nullptr;
    if (reader != nullptr) reader->release();
}

CCSGUIReader::CCSGUIReader() : m_strFilePath(""), m_bOlderVersion(false) {
    // By class name, compared exactly. The other widget classes join this table
    // as they are built; "ListView" documents yield no widget.
    m_widgetClasses = {
        {"Panel", &makeLayout, &CCSGUIReader::setPropsForLayoutFromJsonDictionary},
        {"ListView", nullptr, nullptr},
    };
}

CCSGUIReader::~CCSGUIReader() {
    if (s_reader == this) s_reader = nullptr;
}

int CCSGUIReader::getVersionInteger(const char* str) {
    if (str == nullptr) return 0;
    std::string strVersion = str;
    if (strVersion.length() < 7) return 0;
    uint32_t parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const size_t pos = strVersion.find('.');
        parts[i] = partValue(strVersion.substr(0, pos));
        const size_t start = pos == std::string::npos ? 0 : pos + 1;
        const size_t length = strVersion.empty() ? 0 : strVersion.length() - 1;
        strVersion = start <= strVersion.length() ? strVersion.substr(start, length) : std::string();
    }
    parts[3] = partValue(strVersion.substr(0, strVersion.find('.')));
    const uint32_t version = 1000u * parts[0] + 100u * parts[1] + 10u * parts[2] + parts[3];
    return static_cast<int32_t>(version);
}

bool CCSGUIReader::isSafeDocumentName(const char* name) {
    if (name == nullptr) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    return std::strstr(name, "..") == nullptr;
}

std::string CCSGUIReader::documentFileName(const char* name) {
    if (name == nullptr || name[0] == '\0') return "";
    if (!isSafeDocumentName(name)) {
        CCLog("CCSGUIReader: refused file name %s", name);
        return "";
    }
    return m_strFilePath + name;
}

bool CCSGUIReader::textureFromObject(cs::CSJsonDictionary* options, const char* key, std::string* name,
                                     int* texType) {
    Dictionary data(helper()->getSubDictionary_json(options, key));
    const int resourceType = helper()->getIntValue_json(data.get(), "resourceType");
    const char* path = helper()->getStringValue_json(data.get(), "path");
    switch (resourceType) {
        case UI_TEX_TYPE_LOCAL:
            *name = documentFileName(path);
            *texType = UI_TEX_TYPE_LOCAL;
            return !name->empty();
        case UI_TEX_TYPE_PLIST:
            if (path == nullptr || path[0] == '\0') return false;
            *name = path;
            *texType = UI_TEX_TYPE_PLIST;
            return true;
        default: return false;
    }
}

bool CCSGUIReader::olderImage(cs::CSJsonDictionary* options, const char* key, std::string* name, int* texType) {
    const char* value = helper()->getStringValue_json(options, key);
    if (helper()->getBooleanValue_json(options, "useMergedTexture")) {
        if (value == nullptr || value[0] == '\0') return false;
        *name = value;
        *texType = UI_TEX_TYPE_PLIST;
        return true;
    }
    *name = documentFileName(value);
    *texType = UI_TEX_TYPE_LOCAL;
    return !name->empty();
}

UIWidget* CCSGUIReader::widgetFromJsonFile(const char* fileName) {
    m_bOlderVersion = false;
    if (fileName == nullptr) fileName = "";
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(fileName);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> buffer(files->getFileData(fullPath.c_str(), "r", &size));
    if (buffer == nullptr || size == 0 || buffer[0] == 0) {
        printf("read json file[%s] error!\n", fileName);
        return nullptr;
    }
    // The text ends at the first zero byte or at the end of what was read.
    const char* bytes = reinterpret_cast<const char*>(buffer.get());
    const std::string text(bytes, strnlen(bytes, size));

    Dictionary document(new cs::CSJsonDictionary());
    document->initWithDescription(text.c_str());

    const char* version = helper()->getStringValue_json(document.get(), "version");
    if (version == nullptr || getVersionInteger(version) < 250) m_bOlderVersion = true;

    m_strFilePath = "images/";
    UIHelper* uiHelper = UIHelper::instance();
    const int textures = helper()->getArrayCount_json(document.get(), "textures");
    for (int i = 0; i < textures; ++i) {
        // An entry that is no string, or names a file outside the tree, is skipped.
        const char* file = helper()->getStringValueFromArray_json(document.get(), "textures", i);
        const std::string sheet = documentFileName(file);
        if (!sheet.empty()) uiHelper->addSpriteFrame(sheet.c_str());
    }

    const float designWidth = helper()->getFloatValue_json(document.get(), "designWidth");
    const float designHeight = helper()->getFloatValue_json(document.get(), "designHeight");
    const bool designSizeValid = designWidth > 0 && designHeight > 0;
    if (!designSizeValid) {
        printf("Read design size error!\n");
        const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
        uiHelper->setFileDesignWidth(winSize.width);
        uiHelper->setFileDesignHeight(winSize.height);
    } else {
        uiHelper->setFileDesignWidth(designWidth);
        uiHelper->setFileDesignHeight(designHeight);
    }

    Dictionary widgetTree(helper()->getSubDictionary_json(document.get(), "widgetTree"));
    UIWidget* root = widgetFromJsonDictionary(widgetTree.get());

    // A rejected design size is no size for the root: it keeps its own.
    if (root != nullptr && designSizeValid && root->getContentSize().equals(CCSizeZero) &&
        dynamic_cast<Layout*>(root) != nullptr) {
        root->setSize(CCSize(designWidth, designHeight));
    }

    // The animation data is not interpreted.
    Dictionary animation(helper()->getSubDictionary_json(document.get(), "animation"));
    return root;
}

UIWidget* CCSGUIReader::widgetFromJsonDictionary(cs::CSJsonDictionary* data) {
    const char* className = helper()->getStringValue_json(data, "classname");
    Dictionary options(helper()->getSubDictionary_json(data, "options"));

    UIWidget* widget = nullptr;
    if (className != nullptr) {
        for (const WidgetClass& widgetClass : m_widgetClasses) {
            if (std::strcmp(widgetClass.className, className) != 0) continue;
            if (widgetClass.make != nullptr) widget = widgetClass.make();
            if (widget != nullptr && widgetClass.readOptions != nullptr) {
                (this->*widgetClass.readOptions)(widget, options.get());
            }
            break;
        }
    }

    const int childrenCount = helper()->getArrayCount_json(data, "children");
    for (int i = 0; i < childrenCount; ++i) {
        Dictionary childData(helper()->getDictionaryFromArray_json(data, "children", i));
        UIWidget* child = widgetFromJsonDictionary(childData.get());
        if (widget != nullptr && child != nullptr) widget->addChild(child);
    }
    return widget;
}

void CCSGUIReader::setPropsForWidgetFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    if (widget == nullptr) return;
    DictionaryHelper* h = helper();
    if (h->checkObjectExist_json(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(h->getBooleanValue_json(options, "ignoreSize"));
    }
    widget->setSize(CCSize(h->getFloatValue_json(options, "width"), h->getFloatValue_json(options, "height")));
    widget->setTag(h->getIntValue_json(options, "tag"));
    widget->setActionTag(h->getIntValue_json(options, "actiontag"));
    widget->setTouchEnabled(h->getBooleanValue_json(options, "touchAble"));
    const char* name = h->getStringValue_json(options, "name");
    widget->setName(name != nullptr ? name : "default");
    widget->setPosition(ccp(h->getFloatValue_json(options, "x"), h->getFloatValue_json(options, "y")));
    if (h->checkObjectExist_json(options, "scaleX")) widget->setScaleX(h->getFloatValue_json(options, "scaleX"));
    if (h->checkObjectExist_json(options, "scaleY")) widget->setScaleY(h->getFloatValue_json(options, "scaleY"));
    if (h->checkObjectExist_json(options, "rotation")) {
        widget->setRotation(h->getFloatValue_json(options, "rotation"));
    }
    if (h->checkObjectExist_json(options, "visible")) {
        widget->setVisible(h->getBooleanValue_json(options, "visible"));
    }
    widget->setZOrder(h->getIntValue_json(options, "ZOrder"));
}

void CCSGUIReader::setColorPropsForWidgetFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    if (widget == nullptr) return;
    DictionaryHelper* h = helper();
    if (h->checkObjectExist_json(options, "opacity")) widget->setOpacity(h->getIntValue_json(options, "opacity"));
    const int r = h->checkObjectExist_json(options, "colorR") ? h->getIntValue_json(options, "colorR") : 255;
    const int g = h->checkObjectExist_json(options, "colorG") ? h->getIntValue_json(options, "colorG") : 255;
    const int b = h->checkObjectExist_json(options, "colorB") ? h->getIntValue_json(options, "colorB") : 255;
    widget->setColor(colorOf(r, g, b));
    const float ax =
        h->checkObjectExist_json(options, "anchorPointX") ? h->getFloatValue_json(options, "anchorPointX") : 0.5f;
    const float ay =
        h->checkObjectExist_json(options, "anchorPointY") ? h->getFloatValue_json(options, "anchorPointY") : 0.5f;
    widget->setAnchorPoint(ccp(ax, ay));
    widget->setFlipX(h->getBooleanValue_json(options, "flipX"));
    widget->setFlipY(h->getBooleanValue_json(options, "flipY"));
}

void CCSGUIReader::setPropsForContainerWidgetFromJsonDictionary(UIWidget* widget,
                                                                cs::CSJsonDictionary* options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    Layout* container = dynamic_cast<Layout*>(widget);
    if (container != nullptr) {
        // The scrolling containers clip by themselves.
        const char* kind = container->getDescription();
        const bool scrolling = std::strcmp(kind, "ScrollView") == 0 || std::strcmp(kind, "ListView") == 0 ||
                               std::strcmp(kind, "DragPanel") == 0;
        if (!scrolling) container->setClippingEnable(helper()->getBooleanValue_json(options, "clipAble"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForLayoutFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    setPropsForContainerWidgetFromJsonDictionary(widget, options);
    Layout* panel = dynamic_cast<Layout*>(widget);
    if (panel == nullptr) return;
    DictionaryHelper* h = helper();
    const bool backGroundScale9Enable = h->getBooleanValue_json(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(backGroundScale9Enable);
    const ccColor3B bgColor = colorOf(h->getIntValue_json(options, "bgColorR"), h->getIntValue_json(options, "bgColorG"),
                                      h->getIntValue_json(options, "bgColorB"));
    const ccColor3B bgStartColor =
        colorOf(h->getIntValue_json(options, "bgStartColorR"), h->getIntValue_json(options, "bgStartColorG"),
                h->getIntValue_json(options, "bgStartColorB"));
    const ccColor3B bgEndColor =
        colorOf(h->getIntValue_json(options, "bgEndColorR"), h->getIntValue_json(options, "bgEndColorG"),
                h->getIntValue_json(options, "bgEndColorB"));
    panel->setBackGroundColorVector(ccp(h->getFloatValue_json(options, "vectorX"),
                                        h->getFloatValue_json(options, "vectorY")));
    const int bgColorOpacity = h->getIntValue_json(options, "bgColorOpacity");
    panel->setBackGroundColorType(h->getIntValue_json(options, "colorType"));
    panel->setBackGroundColor(bgStartColor, bgEndColor);
    panel->setBackGroundColor(bgColor);
    panel->setBackGroundColorOpacity(bgColorOpacity);

    std::string image;
    int texType = UI_TEX_TYPE_LOCAL;
    const bool hasImage = m_bOlderVersion ? olderImage(options, "backGroundImage", &image, &texType)
                                          : textureFromObject(options, "backGroundImageData", &image, &texType);
    if (hasImage) panel->setBackGroundImage(image.c_str(), texType);
    if (backGroundScale9Enable) {
        panel->setBackGroundImageCapInsets(
            CCRect(h->getFloatValue_json(options, "capInsetsX"), h->getFloatValue_json(options, "capInsetsY"),
                   h->getFloatValue_json(options, "capInsetsWidth"), h->getFloatValue_json(options, "capInsetsHeight")));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}
