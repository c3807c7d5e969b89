// CCSGUIReader.cpp: reading a layout document and the options every widget and
// container shares. Documents arrive with hot updates: every key is read through
// the forgiving dictionary, and file names that would leave the resource tree are
// refused.
#include "reader/CCSGUIReader.h"

#include <cfloat>
#include <cmath>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "base/CCPointExtension.h"
#include "base/ccTypes.h"
#include "director/CCDirector.h"
#include "gui/Layout.h"
#include "gui/UIDragPanel.h"
#include "gui/UIButton.h"
#include "gui/UICheckBox.h"
#include "gui/UIImageView.h"
#include "gui/UILabel.h"
#include "gui/UILabelAtlas.h"
#include "gui/UILabelBMFont.h"
#include "gui/UILoadingBar.h"
#include "gui/UISlider.h"
#include "gui/UIHelper.h"
#include "gui/UIPageView.h"
#include "gui/UIScrollView.h"
#include "gui/UITextField.h"
#include "gui/UIWidget.h"
#include "gui/WidgetImages.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "reader/CSJsonDictionary.h"
#include "reader/DictionaryHelper.h"
#include "support/ccReportedNames.h"
#include "textures/ccTextDefinition.h"

namespace {

CCSGUIReader* s_reader = nullptr;

using Dictionary = std::unique_ptr<cs::CSJsonDictionary>;

DictionaryHelper* helper() { return DictionaryHelper::shareHelper(); }

// One of the normal, pressed and disabled images of a button or of a slider's
// ball (three rows, in that order): its key in current and in older files, and
// its own loader.
template <class W>
struct PressImage {
    const char* currentKey;
    const char* olderKey;
    void (W::*load)(const char*, int);
};

// Current files give each image in an object of its own, loaded alone; older
// files give the three names, loaded together (loadAll) with the type that
// "useMergedTexture" chose.
template <class W>
void readPressImages(CCSGUIReader& reader, cs::CSJsonDictionary* options, W* widget, const PressImage<W>* images,
                     void (W::*loadAll)(const char*, const char*, const char*, int)) {
    if (!reader.isOlderFormat()) {
        for (const PressImage<W>* image = images; image != images + 3; ++image) {
            std::string name;
            int texType = UI_TEX_TYPE_LOCAL;
            if (reader.textureFromObject(options, image->currentKey, &name, &texType)) {
                (widget->*image->load)(name.c_str(), texType);
            }
        }
        return;
    }
    std::string names[3];
    bool has[3];
    for (int i = 0; i < 3; ++i) {
        int texType = UI_TEX_TYPE_LOCAL;
        has[i] = reader.olderImage(options, images[i].olderKey, &names[i], &texType);
    }
    const int texType =
        helper()->getBooleanValue_json(options, "useMergedTexture") ? UI_TEX_TYPE_PLIST : UI_TEX_TYPE_LOCAL;
    (widget->*loadAll)(has[0] ? names[0].c_str() : nullptr, has[1] ? names[1].c_str() : nullptr,
                       has[2] ? names[2].c_str() : nullptr, texType);
}

UIWidget* makeLayout() { return Layout::create(); }
UIWidget* makeScrollView() { return UIScrollView::create(); }
UIWidget* makeDragPanel() { return UIDragPanel::create(); }
UIWidget* makePageView() { return UIPageView::create(); }
UIWidget* makeTextField() { return UITextField::create(); }
UIWidget* makeButton() { return UIButton::create(); }
UIWidget* makeCheckBox() { return UICheckBox::create(); }
UIWidget* makeLabel() { return UILabel::create(); }
UIWidget* makeLabelAtlas() { return UILabelAtlas::create(); }
UIWidget* makeLabelBMFont() { return UILabelBMFont::create(); }
UIWidget* makeLoadingBar() { return UILoadingBar::create(); }
UIWidget* makeImageView() { return UIImageView::create(); }
UIWidget* makeSlider() { return UISlider::create(); }

// atoi with a defined result for any text: the value wrapped to 32 bits.
uint32_t partValue(const std::string& part) {
    const long long value = std::strtoll(part.c_str(), nullptr, 10);
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

// The reader's own lines on standard output are said once per file and
// mistake too: a screen rebuilt every frame from a missing file would repeat it.
bool firstTimeSaid(const std::string& line) {
    static ccReportedNames said;
    return said.firstTime(line);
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
        {"Button", &makeButton, &CCSGUIReader::setPropsForButtonFromJsonDictionary},
        {"CheckBox", &makeCheckBox, &CCSGUIReader::setPropsForCheckBoxFromJsonDictionary},
        {"Label", &makeLabel, &CCSGUIReader::setPropsForLabelFromJsonDictionary},
        {"LabelAtlas", &makeLabelAtlas, &CCSGUIReader::setPropsForLabelAtlasFromJsonDictionary},
        {"LoadingBar", &makeLoadingBar, &CCSGUIReader::setPropsForLoadingBarFromJsonDictionary},
        {"TextArea", &makeLabel, &CCSGUIReader::setPropsForTextAreaFromJsonDictionary},
        {"TextButton", &makeButton, &CCSGUIReader::setPropsForTextButtonFromJsonDictionary},
        {"ImageView", &makeImageView, &CCSGUIReader::setPropsForImageViewFromJsonDictionary},
        {"Panel", &makeLayout, &CCSGUIReader::setPropsForLayoutFromJsonDictionary},
        {"ScrollView", &makeScrollView, &CCSGUIReader::setPropsForScrollViewFromJsonDictionary},
        {"DragPanel", &makeDragPanel, &CCSGUIReader::setPropsForDragPanelFromJsonDictionary},
        {"PageView", &makePageView, &CCSGUIReader::setPropsForPageViewFromJsonDictionary},
        {"TextField", &makeTextField, &CCSGUIReader::setPropsForTextFieldFromJsonDictionary},
        {"Slider", &makeSlider, &CCSGUIReader::setPropsForSliderFromJsonDictionary},
        {"LabelBMFont", &makeLabelBMFont, &CCSGUIReader::setPropsForLabelBMFontFromJsonDictionary},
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
        m_check.say("refused the file name \"%s\": it leaves the resource tree", name);
        return "";
    }
    return m_strFilePath + name;
}

const char* CCSGUIReader::fontFileName(cs::CSJsonDictionary* options) {
    const char* name = helper()->getStringValue_json(options, "fontName");
    if (name == nullptr || isSafeDocumentName(name)) return name;
    m_check.say("refused the \"fontName\" file name \"%s\": it leaves the resource tree; the font is not changed",
                name);
    return nullptr;
}

bool CCSGUIReader::kindInRange(const char* key, int value, int low, int high, const char* outcome) {
    if (value >= low && value <= high) return true;
    m_check.say("\"%s\" %d is not one of %d..%d, %s", key, value, low, high, outcome);
    return false;
}

bool CCSGUIReader::textureFromObject(cs::CSJsonDictionary* options, const char* key, std::string* name,
                                     int* texType) {
    Dictionary data(helper()->getSubDictionary_json(options, key));
    const int resourceType = helper()->getIntValue_json(data.get(), "resourceType");
    const char* path = helper()->getStringValue_json(data.get(), "path");
    if (!kindInRange("resourceType", resourceType, UI_TEX_TYPE_LOCAL, UI_TEX_TYPE_PLIST)) return false;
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
    m_check.beginRead(fileName);
    UIWidget* root = nullptr;
    {
        const widget_images::ImageFailureReport images(
            [this](const std::string& what) { m_check.say("%s", what.c_str()); });
        root = readDocument(fileName);
    }
    m_check.endRead();
    return root;
}

UIWidget* CCSGUIReader::readDocument(const char* fileName) {
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(fileName);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> buffer(files->getFileData(fullPath.c_str(), "r", &size));
    if (buffer == nullptr || size == 0 || buffer[0] == 0) {
        const char* reason = buffer != nullptr ? "empty" : files->isFileExist(fullPath) ? "unreadable" : "not found";
        if (firstTimeSaid(std::string(fileName) + ": " + reason)) {
            printf("read json file[%s] error! (%s)\n", fileName, reason);
        }
        return nullptr;
    }
    // The text ends at the first zero byte or at the end of what was read.
    const char* bytes = reinterpret_cast<const char*>(buffer.get());
    const std::string text(bytes, strnlen(bytes, size));

    Dictionary document(new cs::CSJsonDictionary());
    document->initWithDescription(text.c_str());
    // A text that is not a document at all is refused whole: read on, it would
    // give a screen with no widget and a misleading line about the design size.
    if (!m_check.checkDocument(*document)) return nullptr;

    const char* version = helper()->getStringValue_json(document.get(), "version");
    if (version == nullptr || getVersionInteger(version) < 250) m_bOlderVersion = true;
    m_check.setOlderFormat(m_bOlderVersion);

    m_strFilePath = "images/";
    UIHelper* uiHelper = UIHelper::instance();
    const int textures = helper()->getArrayCount_json(document.get(), "textures");
    // A sheet named again in the same list is not handed over again: one that
    // cannot be read would be tried once per entry.
    std::set<std::string> sheets;
    for (int i = 0; i < textures; ++i) {
        // An entry that is no string, or names a file outside the tree, is skipped.
        const char* file = helper()->getStringValueFromArray_json(document.get(), "textures", i);
        const std::string sheet = documentFileName(file);
        if (!sheet.empty() && sheets.insert(sheet).second) uiHelper->addSpriteFrame(sheet.c_str());
    }

    const float designWidth = helper()->getFloatValue_json(document.get(), "designWidth");
    const float designHeight = helper()->getFloatValue_json(document.get(), "designHeight");
    const bool designSizeValid = designWidth > 0 && designHeight > 0;
    if (!designSizeValid) {
        if (firstTimeSaid(std::string(fileName) + ": design size")) printf("Read design size error!\n");
        // The line above names neither the file nor the key.
        for (const char* key : {"designWidth", "designHeight"}) {
            if (!helper()->checkObjectExist_json(document.get(), key)) {
                m_check.say("\"%s\" is missing; the window size is used", key);
            } else if (helper()->getFloatValue_json(document.get(), key) <= 0) {
                m_check.say("\"%s\" is %s, wanted a number above 0; the window size is used", key,
                            m_check.describe(document.get(), key).c_str());
            }
        }
        const CCSize winSize = CCDirector::sharedDirector()->getWinSize();
        uiHelper->setFileDesignWidth(winSize.width);
        uiHelper->setFileDesignHeight(winSize.height);
    } else {
        uiHelper->setFileDesignWidth(designWidth);
        uiHelper->setFileDesignHeight(designHeight);
    }

    Dictionary widgetTree(helper()->getSubDictionary_json(document.get(), "widgetTree"));
    m_nodePath = "widgetTree";
    UIWidget* root = readNode(widgetTree.get(), nullptr, true);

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
    return readNode(data, nullptr, false);
}

UIWidget* CCSGUIReader::readNode(cs::CSJsonDictionary* data, UIWidget* parent, bool ownsData) {
    const char* className = helper()->getStringValue_json(data, "classname");
    Dictionary options(helper()->getSubDictionary_json(data, "options"));
    // The node's place stays in m_nodePath while it is read; each child's
    // place is added to it and cut off again.
    if (m_nodePath.empty()) m_nodePath = "widgetTree";
    const size_t placeLength = m_nodePath.size();
    m_check.setWidget(&m_nodePath, data);
    const bool isNode = data != nullptr && m_check.checkNode(*data);

    UIWidget* widget = nullptr;
    const WidgetClass* found = nullptr;
    if (className != nullptr) {
        for (const WidgetClass& widgetClass : m_widgetClasses) {
            if (std::strcmp(widgetClass.className, className) == 0) {
                found = &widgetClass;
                break;
            }
        }
        if (found == nullptr) {
            m_check.say("unknown widget class \"%s\"; the widget and its children are left out", className);
        } else if (found->make == nullptr) {
            m_check.say("\"%s\" widgets are not read; the widget and its children are left out", className);
        }
    }
    if (found != nullptr && found->make != nullptr) {
        m_check.checkOptions(className, options.get());
        widget = found->make();
        if (widget != nullptr && found->readOptions != nullptr) (this->*found->readOptions)(widget, options.get());
    }
    // Attached before its children are read: each add then brings a widget
    // without children, where a finished subtree would be walked again by
    // every add above it (its depth checks and its updates), once per level.
    if (parent != nullptr && widget != nullptr) parent->addChild(widget);

    const int childrenCount = isNode ? helper()->getArrayCount_json(data, "children") : 0;
    for (int i = 0; i < childrenCount; ++i) {
        // A child taken out of a dictionary the reader made is moved, not
        // copied: copies would copy each subtree once for every level above it.
        Dictionary childData(ownsData ? data->takeSubItemFromArray("children", i)
                                      : helper()->getDictionaryFromArray_json(data, "children", i));
        // An element that is no widget object was said by the node's check.
        if (childData == nullptr) continue;
        m_nodePath.resize(placeLength);
        m_nodePath += ".children[" + std::to_string(i) + "]";
        readNode(childData.get(), widget, true);
    }
    m_nodePath.resize(placeLength);
    m_check.clearWidget();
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
    const int colorType = h->getIntValue_json(options, "colorType");
    kindInRange("colorType", colorType, LAYOUT_COLOR_NONE, LAYOUT_COLOR_GRADIENT, kSetAsGiven);
    panel->setBackGroundColorType(colorType);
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

void CCSGUIReader::setPropsForScrollViewFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    setPropsForLayoutFromJsonDictionary(widget, options);
    UIScrollView* view = dynamic_cast<UIScrollView*>(widget);
    if (view == nullptr) return;
    DictionaryHelper* h = helper();
    view->setInnerContainerSize(CCSize(h->getFloatValue_json(options, "innerWidth"),
                                       h->getFloatValue_json(options, "innerHeight")));
    // Read as a number and truncated toward zero; a value no int holds is out of range.
    const float direction = h->getFloatValue_json(options, "direction");
    const int kind = std::isfinite(direction) && std::fabs(direction) < 2147483520.0f ? static_cast<int>(direction)
                                                                                     : INT32_MIN;
    const bool given = kind != INT32_MIN;
    kindInRange("direction", kind, SCROLLVIEW_DIR_NONE, SCROLLVIEW_DIR_HORIZONTAL, given ? kSetAsGiven : kIgnored);
    if (given) view->setDirection(kind);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForDragPanelFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    setPropsForLayoutFromJsonDictionary(widget, options);
    UIDragPanel* panel = dynamic_cast<UIDragPanel*>(widget);
    if (panel == nullptr) return;
    DictionaryHelper* h = helper();
    panel->setBounceEnabled(h->getBooleanValue_json(options, "bounceEnable"));
    panel->setInnerContainerSize(CCSize(h->getFloatValue_json(options, "innerWidth"),
                                        h->getFloatValue_json(options, "innerHeight")));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForPageViewFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    setPropsForLayoutFromJsonDictionary(widget, options);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForTextFieldFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    UITextField* field = dynamic_cast<UITextField*>(widget);
    if (field == nullptr) return;
    DictionaryHelper* h = helper();
    if (h->checkObjectExist_json(options, "placeHolder")) {
        field->setPlaceHolder(h->getStringValue_json(options, "placeHolder"));
    }
    field->setText(h->getStringValue_json(options, "text"));
    if (h->checkObjectExist_json(options, "fontSize")) field->setFontSize(h->getIntValue_json(options, "fontSize"));
    if (h->checkObjectExist_json(options, "fontName")) {
        // A present key that holds no string changes nothing.
        const char* fontName = fontFileName(options);
        if (fontName != nullptr) field->setFontName(fontName);
    }
    if (h->checkObjectExist_json(options, "touchSizeWidth") && h->checkObjectExist_json(options, "touchSizeHeight")) {
        field->setTouchSize(CCSize(h->getFloatValue_json(options, "touchSizeWidth"),
                                   h->getFloatValue_json(options, "touchSizeHeight")));
    }
    const bool maxLengthEnable = h->getBooleanValue_json(options, "maxLengthEnable");
    field->setMaxLengthEnable(maxLengthEnable);
    if (maxLengthEnable) field->setMaxLength(h->getIntValue_json(options, "maxLength"));
    const bool passwordEnable = h->getBooleanValue_json(options, "passwordEnable");
    field->setPasswordEnable(passwordEnable);
    if (passwordEnable) {
        const char* style = h->getStringValue_json(options, "passwordStyleText");
        if (style != nullptr) field->setPasswordStyleText(style);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}
void CCSGUIReader::readCapInsetsAndScale9Size(cs::CSJsonDictionary* options, CCRect* insets, bool* hasSize,
                                              CCSize* size) {
    DictionaryHelper* h = helper();
    *insets = CCRect(h->getFloatValue_json(options, "capInsetsX"), h->getFloatValue_json(options, "capInsetsY"),
                     h->getFloatValue_json(options, "capInsetsWidth"),
                     h->getFloatValue_json(options, "capInsetsHeight"));
    *hasSize = h->checkObjectExist_json(options, "scale9Width") && h->checkObjectExist_json(options, "scale9Height");
    *size = *hasSize ? CCSize(h->getFloatValue_json(options, "scale9Width"),
                              h->getFloatValue_json(options, "scale9Height"))
                     : CCSizeZero;
}

void CCSGUIReader::setPropsForButtonFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UIButton* button = dynamic_cast<UIButton*>(widget);
    if (button == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    const bool scale9Enable = h->getBooleanValue_json(options, "scale9Enable");
    button->setScale9Enabled(scale9Enable);
    static const PressImage<UIButton> images[] = {
        {"normalData", "normal", &UIButton::loadTextureNormal},
        {"pressedData", "pressed", &UIButton::loadTexturePressed},
        {"disabledData", "disabled", &UIButton::loadTextureDisabled},
    };
    readPressImages(*this, options, button, images, &UIButton::loadTextures);
    if (scale9Enable) {
        CCRect insets;
        bool hasSize = false;
        CCSize size;
        readCapInsetsAndScale9Size(options, &insets, &hasSize, &size);
        button->setCapInsets(insets);
        if (hasSize) button->setSize(size);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForTextButtonFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UIButton* button = dynamic_cast<UIButton*>(widget);
    if (button == nullptr) return;
    setPropsForButtonFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    const char* text = h->getStringValue_json(options, "text");
    button->setTitleText(text != nullptr ? text : "");
    const int r = h->checkObjectExist_json(options, "textColorR") ? h->getIntValue_json(options, "textColorR") : 255;
    const int g = h->checkObjectExist_json(options, "textColorG") ? h->getIntValue_json(options, "textColorG") : 255;
    const int b = h->checkObjectExist_json(options, "textColorB") ? h->getIntValue_json(options, "textColorB") : 255;
    button->setTitleColor(colorOf(r, g, b));
    if (h->checkObjectExist_json(options, "fontSize")) {
        button->setTitleFontSize(static_cast<float>(h->getIntValue_json(options, "fontSize")));
    }
    if (h->checkObjectExist_json(options, "fontName")) {
        const char* fontName = fontFileName(options);
        if (fontName != nullptr) button->setTitleFontName(fontName);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForCheckBoxFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UICheckBox* checkBox = dynamic_cast<UICheckBox*>(widget);
    if (checkBox == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    typedef void (UICheckBox::*Loader)(const char*, int);
    struct Image {
        const char* currentKey;
        const char* olderKey;
        Loader load;
    };
    static const Image images[] = {
        {"backGroundBoxData", "backGroundBox", &UICheckBox::loadTextureBackGround},
        {"backGroundBoxSelectedData", "backGroundBoxSelected", &UICheckBox::loadTextureBackGroundSelected},
        {"frontCrossData", "frontCross", &UICheckBox::loadTextureFrontCross},
        {"backGroundBoxDisabledData", "backGroundBoxDisabled", &UICheckBox::loadTextureBackGroundDisabled},
        {"frontCrossDisabledData", "frontCrossDisabled", &UICheckBox::loadTextureFrontCrossDisabled},
    };
    for (const Image& image : images) {
        std::string name;
        int texType = UI_TEX_TYPE_LOCAL;
        const bool has = m_bOlderVersion ? olderImage(options, image.olderKey, &name, &texType)
                                         : textureFromObject(options, image.currentKey, &name, &texType);
        if (has) (checkBox->*image.load)(name.c_str(), texType);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForLabelFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UILabel* label = dynamic_cast<UILabel*>(widget);
    if (label == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    label->setTouchScaleChangeAble(h->getBooleanValue_json(options, "touchScaleEnable"));
    label->setText(h->getStringValue_json(options, "text"));
    if (h->checkObjectExist_json(options, "fontSize")) label->setFontSize(h->getIntValue_json(options, "fontSize"));
    if (h->checkObjectExist_json(options, "fontName")) {
        const char* fontName = fontFileName(options);
        if (fontName != nullptr) label->setFontName(fontName);
    }
    const int r = h->checkObjectExist_json(options, "colorR") ? h->getIntValue_json(options, "colorR") : 255;
    const int g = h->checkObjectExist_json(options, "colorG") ? h->getIntValue_json(options, "colorG") : 255;
    const int b = h->checkObjectExist_json(options, "colorB") ? h->getIntValue_json(options, "colorB") : 255;
    label->setColor(colorOf(r, g, b));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForTextAreaFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UILabel* label = dynamic_cast<UILabel*>(widget);
    if (label == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    label->setText(h->getStringValue_json(options, "text"));
    if (h->checkObjectExist_json(options, "fontSize")) label->setFontSize(h->getIntValue_json(options, "fontSize"));
    label->setColor(colorOf(h->getIntValue_json(options, "colorR"), h->getIntValue_json(options, "colorG"),
                            h->getIntValue_json(options, "colorB")));
    const char* fontName = fontFileName(options);
    if (fontName != nullptr) label->setFontName(fontName);
    if (h->checkObjectExist_json(options, "areaWidth") && h->checkObjectExist_json(options, "areaHeight")) {
        label->setTextAreaSize(
            CCSize(h->getFloatValue_json(options, "areaWidth"), h->getFloatValue_json(options, "areaHeight")));
    }
    if (h->checkObjectExist_json(options, "hAlignment")) {
        const int alignment = h->getIntValue_json(options, "hAlignment");
        if (kindInRange("hAlignment", alignment, kCCTextAlignmentLeft, kCCTextAlignmentRight)) {
            label->setTextHorizontalAlignment(alignment);
        }
    }
    if (h->checkObjectExist_json(options, "vAlignment")) {
        const int alignment = h->getIntValue_json(options, "vAlignment");
        if (kindInRange("vAlignment", alignment, kCCVerticalTextAlignmentTop, kCCVerticalTextAlignmentBottom)) {
            label->setTextVerticalAlignment(alignment);
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForLabelAtlasFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UILabelAtlas* label = dynamic_cast<UILabelAtlas*>(widget);
    if (label == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    const bool complete = h->checkObjectExist_json(options, "stringValue") &&
                          h->checkObjectExist_json(options, "charMapFile") &&
                          h->checkObjectExist_json(options, "itemWidth") &&
                          h->checkObjectExist_json(options, "itemHeight") &&
                          h->checkObjectExist_json(options, "startCharMap");
    if (complete) {
        std::string charMap;
        if (!m_bOlderVersion) {
            Dictionary data(h->getSubDictionary_json(options, "charMapFileData"));
            const int resourceType = h->getIntValue_json(data.get(), "resourceType");
            if (kindInRange("resourceType", resourceType, UI_TEX_TYPE_LOCAL, UI_TEX_TYPE_PLIST) &&
                resourceType == UI_TEX_TYPE_LOCAL) {
                charMap = documentFileName(h->getStringValue_json(data.get(), "path"));
            }
        } else {
            charMap = documentFileName(h->getStringValue_json(options, "charMapFile"));
        }
        const char* stringValue = h->getStringValue_json(options, "stringValue");
        const char* startCharMap = h->getStringValue_json(options, "startCharMap");
        if (!charMap.empty() && stringValue != nullptr && startCharMap != nullptr) {
            label->setProperty(stringValue, charMap.c_str(), h->getIntValue_json(options, "itemWidth"),
                               h->getIntValue_json(options, "itemHeight"), startCharMap, false);
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForLabelBMFontFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UILabelBMFont* label = dynamic_cast<UILabelBMFont*>(widget);
    if (label == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    std::string font;
    if (!m_bOlderVersion) {
        Dictionary data(h->getSubDictionary_json(options, "fileNameData"));
        const int resourceType = h->getIntValue_json(data.get(), "resourceType");
        if (kindInRange("resourceType", resourceType, UI_TEX_TYPE_LOCAL, UI_TEX_TYPE_PLIST) &&
            resourceType == UI_TEX_TYPE_LOCAL) {
            font = documentFileName(h->getStringValue_json(data.get(), "path"));
        }
    } else {
        font = documentFileName(h->getStringValue_json(options, "fileName"));
    }
    if (!font.empty()) label->setFntFile(font.c_str());
    label->setText(h->getStringValue_json(options, "text"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForLoadingBarFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UILoadingBar* bar = dynamic_cast<UILoadingBar*>(widget);
    if (bar == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    std::string name;
    int texType = UI_TEX_TYPE_LOCAL;
    if (!m_bOlderVersion) {
        if (textureFromObject(options, "textureData", &name, &texType)) bar->loadTexture(name.c_str(), texType);
        const bool scale9Enable = h->getBooleanValue_json(options, "scale9Enable");
        bar->setScale9Enabled(scale9Enable);
        if (scale9Enable) {
            CCRect insets;
            bool hasSize = false;
            CCSize size;
            readCapInsetsAndScale9Size(options, &insets, &hasSize, &size);
            bar->setCapInsets(insets);
            bar->setSize(CCSize(h->getFloatValue_json(options, "width"), h->getFloatValue_json(options, "height")));
        }
    } else if (olderImage(options, "texture", &name, &texType)) {
        bar->loadTexture(name.c_str(), texType);
    }
    const int direction = h->getIntValue_json(options, "direction");
    kindInRange("direction", direction, LoadingBarTypeLeft, LoadingBarTypeRight, kSetAsGiven);
    bar->setDirection(direction);
    bar->setPercent(h->getIntValue_json(options, "percent"));
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForImageViewFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UIImageView* image = dynamic_cast<UIImageView*>(widget);
    if (image == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    const bool scale9Enable =
        h->checkObjectExist_json(options, "scale9Enable") && h->getBooleanValue_json(options, "scale9Enable");
    std::string name;
    int texType = UI_TEX_TYPE_LOCAL;
    if (!m_bOlderVersion) {
        if (textureFromObject(options, "fileNameData", &name, &texType)) image->loadTexture(name.c_str(), texType);
        image->setScale9Enabled(scale9Enable);
    } else {
        image->setScale9Enabled(scale9Enable);
        if (olderImage(options, "fileName", &name, &texType)) image->loadTexture(name.c_str(), texType);
    }
    if (scale9Enable) {
        CCRect insets;
        bool hasSize = false;
        CCSize size;
        readCapInsetsAndScale9Size(options, &insets, &hasSize, &size);
        if (hasSize) image->setSize(size);
        image->setCapInsets(insets);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

void CCSGUIReader::setPropsForSliderFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options) {
    UISlider* slider = dynamic_cast<UISlider*>(widget);
    if (slider == nullptr) return;
    setPropsForWidgetFromJsonDictionary(widget, options);
    DictionaryHelper* h = helper();
    const bool barTextureScale9Enable = h->getBooleanValue_json(options, "barTextureScale9Enable");
    slider->setScale9Enabled(barTextureScale9Enable);
    std::string name;
    int texType = UI_TEX_TYPE_LOCAL;
    if (h->checkObjectExist_json(options, "barFileName")) {
        const float barLength = h->getFloatValue_json(options, "length");
        const bool has = m_bOlderVersion ? olderImage(options, "barFileName", &name, &texType)
                                         : textureFromObject(options, "barFileNameData", &name, &texType);
        if (has) slider->loadBarTexture(name.c_str(), texType);
        if (barTextureScale9Enable) slider->setSize(CCSize(barLength, slider->getContentSize().height));
    }
    static const PressImage<UISlider> ballImages[] = {
        {"ballNormalData", "ballNormal", &UISlider::loadSlidBallTextureNormal},
        {"ballPressedData", "ballPressed", &UISlider::loadSlidBallTexturePressed},
        {"ballDisabledData", "ballDisabled", &UISlider::loadSlidBallTextureDisabled},
    };
    readPressImages(*this, options, slider, ballImages, &UISlider::loadSlidBallTextures);
    slider->setPercent(h->getIntValue_json(options, "percent"));
    const bool hasProgress = m_bOlderVersion ? olderImage(options, "progressBarFileName", &name, &texType)
                                             : textureFromObject(options, "progressBarData", &name, &texType);
    if (hasProgress) slider->loadProgressBarTexture(name.c_str(), texType);
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}
