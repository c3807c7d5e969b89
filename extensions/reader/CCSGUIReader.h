// CCSGUIReader.h: builds the widget tree that a layout editor's JSON document
// describes: loads the sprite sheets it lists, records its design size, makes one
// widget per node by class name and applies each node's options.
#ifndef EXTENSIONS_READER_CCSGUIREADER_H
#define EXTENSIONS_READER_CCSGUIREADER_H

#include <string>
#include <vector>

#include "base/CCGeometry.h"
#include "base/CCObject.h"
#include "reader/LayoutFileCheck.h"

class Layout;
class UIWidget;

namespace cs {
class CSJsonDictionary;
}

class CCSGUIReader : public CCObject {
public:
    // The reader; made on first use.
    static CCSGUIReader* shareReader();
    static void purgeCCSGUIReader();

    CCSGUIReader();
    ~CCSGUIReader() override;

    // The root widget, autoreleased and attached to nothing; null when the file
    // cannot be read or its root node yields no widget.
    UIWidget* widgetFromJsonFile(const char* fileName);
    // "a.b.c.d" as 1000a + 100b + 10c + d; texts shorter than 7 characters give 0.
    int getVersionInteger(const char* str);
    UIWidget* widgetFromJsonDictionary(cs::CSJsonDictionary* data);

    void setPropsForWidgetFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setColorPropsForWidgetFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForContainerWidgetFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForLayoutFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    // The scrolling containers and the text field.
    void setPropsForScrollViewFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForDragPanelFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForPageViewFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForTextFieldFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForButtonFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForTextButtonFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForCheckBoxFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForLabelFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForTextAreaFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForLabelAtlasFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForLabelBMFontFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForLoadingBarFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForImageViewFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);
    void setPropsForSliderFromJsonDictionary(UIWidget* widget, cs::CSJsonDictionary* options);

    // What the class-option readers share.
    bool isOlderFormat() const { return m_bOlderVersion; }
    const std::string& getFilePath() const { return m_strFilePath; }
    // An image name a document gives, as a file under the image path prefix; ""
    // when it is empty or would leave the resource tree (absolute, or with "..").
    std::string documentFileName(const char* name);
    // The "fontName" option (a system font's name, or a font file), or null
    // when it is missing, no text, or a file name that would leave the
    // resource tree (said, with the widget).
    const char* fontFileName(cs::CSJsonDictionary* options);
    // A texture object of the current format: *name and *texType for the loader;
    // false when nothing is to be loaded.
    bool textureFromObject(cs::CSJsonDictionary* options, const char* key, std::string* name, int* texType);
    // The older format's image: a sprite-frame name with "useMergedTexture", else
    // a file under the prefix; false when nothing is to be loaded.
    bool olderImage(cs::CSJsonDictionary* options, const char* key, std::string* name, int* texType);

    // One widget class of the documents: how to make it and read its options.
    typedef UIWidget* (*WidgetMaker)();
    typedef void (CCSGUIReader::*OptionsReader)(UIWidget* widget, cs::CSJsonDictionary* options);
    struct WidgetClass {
        const char* className;
        WidgetMaker make;           // null: the node yields no widget
        OptionsReader readOptions;  // may be null
    };

private:
    // widgetFromJsonFile's work, between the start and the end of its report.
    UIWidget* readDocument(const char* fileName);
    // widgetFromJsonDictionary's work: the widget, once its options are read,
    // is added to parent (when both are given) before its children are built.
    // ownsData: data is the reader's own, and its children may be taken out
    // of it as they are built.
    UIWidget* readNode(cs::CSJsonDictionary* data, UIWidget* parent, bool ownsData);
    void readCapInsetsAndScale9Size(cs::CSJsonDictionary* options, CCRect* insets, bool* hasSize, CCSize* size);
    static bool isSafeDocumentName(const char* name);
    // Whether a kind the document gives under `key` is one of low..high; one
    // that is not is logged with the file, the widget and what becomes of it:
    // refused, so the widget keeps its own (kIgnored), or, for a widget's own
    // kind (a plain number the widget keeps whatever it is), set as given all
    // the same (kSetAsGiven).
    static constexpr const char* kIgnored = "ignored";
    static constexpr const char* kSetAsGiven = "set as given";
    bool kindInRange(const char* key, int value, int low, int high, const char* outcome = kIgnored);

    std::string m_strFilePath;
    bool m_bOlderVersion;
    // The mistakes of the document being read, and the place in its tree of
    // the node being built ("widgetTree.children[1]").
    LayoutFileCheck m_check;
    std::string m_nodePath;
    std::vector<WidgetClass> m_widgetClasses;
};

#endif  // EXTENSIONS_READER_CCSGUIREADER_H
