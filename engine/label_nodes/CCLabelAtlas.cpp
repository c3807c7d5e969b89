// CCLabelAtlas.cpp: the character-map label and its description files.
#include "label_nodes/CCLabelAtlas.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/CCCreateHelpers.h"
#include "base/CCDictionary.h"
#include "base/CCString.h"
#include "director/CCDirector.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "support/ccReportedNames.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

namespace {

// A whole non-negative integer up to `max`; description files come with game
// updates, so "abc", "-3" or "1e99" must not turn into a size.
bool readCount(CCDictionary* dict, const char* key, long max, long* out) {
    // The cast turns a missing key and a value of another type, such as a nested dictionary, into
    // the same null, so both are refused.
    const CCString* value = dynamic_cast<CCString*>(dict->objectForKey(key));
    if (value == nullptr) return false;
    const char* text = value->getCString();
    // strtol reports overflow through errno but does not clear it on success, so a leftover ERANGE
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // No digits leave end at the start, and trailing text leaves a character there: "12px" stops
    // at the 'p' and is refused. The output is not written on failure.
    if (end == text || *end != '\0' || errno == ERANGE || number < 0 || number > max) return false;
    *out = number;
    return true;
}

}  // namespace

CCLabelAtlas::CCLabelAtlas() : m_uMapStartChar(0) {}

CCLabelAtlas::~CCLabelAtlas() { m_sString.clear(); }

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* charMapFile,
                                   unsigned int itemWidth, unsigned int itemHeight,
                                   unsigned int startCharMap) {
    CCLabelAtlas* label = new CCLabelAtlas();
    return autoreleasedOrDeleted(
        label, label->initWithString(string, charMapFile, itemWidth, itemHeight, startCharMap));
}

CCLabelAtlas* CCLabelAtlas::create(const char* string, const char* fntFile) {
    CCLabelAtlas* label = new CCLabelAtlas();
    return autoreleasedOrDeleted(label, label->initWithString(string, fntFile));
}

bool CCLabelAtlas::initWithString(const char* string, const char* charMapFile,
                                  unsigned int itemWidth, unsigned int itemHeight,
                                  unsigned int startCharMap) {
    if (charMapFile == nullptr) return false;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(charMapFile);
    return initWithString(string, texture, itemWidth, itemHeight, startCharMap);
}

bool CCLabelAtlas::initWithString(const char* string, CCTexture2D* texture,
                                  unsigned int itemWidth, unsigned int itemHeight,
                                  unsigned int startCharMap) {
    if (string == nullptr) string = "";
    // The length is compared as a size_t before the cast below; narrowed first, a huge length
    // could wrap to a small one and pass.
    const size_t length = std::char_traits<char>::length(string);
    if (length > CCTextureAtlas::kMaxCapacity) {
        CCLogCall("CCLabelAtlas: a text of %zu characters is more than a label holds (%u)", length,
                  CCTextureAtlas::kMaxCapacity);
        return false;
    }
    if (!CCAtlasNode::initWithTexture(texture, itemWidth, itemHeight,
                                      static_cast<unsigned int>(length))) {
        return false;
    }
    // Cell codes are computed modulo 256, so only the low byte matters: 304 becomes 48, the code
    // of '0'.
    m_uMapStartChar = static_cast<unsigned char>(startCharMap);
    // The record of reported characters belongs to the previous map. It is cleared before
    // setString, which already reports against the new one.
    m_saidOutsideTheMap.reset();
    // This has to come last: it needs the atlas made by the node's init and the start character
    // set above, and without an atlas it returns before storing the text.
    setString(string);
    return true;
}

bool CCLabelAtlas::initWithString(const char* string, const char* fntFile) {
    if (fntFile == nullptr) return false;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(fntFile);
    const std::string::size_type slash = path.rfind('/');
    // The slash stays on, so the texture name can be appended directly: "fonts/num.plist" gives
    // "fonts/", and a path without a slash gives an empty directory.
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);

    CCDictionary* dict = CCDictionary::createWithContentsOfFile(path.c_str());
    if (dict == nullptr) {
        // Once per name: a label rebuilt every frame must not flood the log.
        static ccReportedNames reported;
        if (reported.firstTime(fntFile)) {
            CCLogCall("CCLabelAtlas: cannot load %s (%s)", ccTextForLog(fntFile).c_str(),
                  files->isFileExist(path) ? "not a property list" : "not found");
        }
        return false;
    }
    const CCString* textureName = dynamic_cast<CCString*>(dict->objectForKey("textureFilename"));
    long width = 0, height = 0, firstChar = 0;
    // The chain stops at the first field that fails. A size of 0 still passes here, since
    // readCount accepts it.
    if (textureName == nullptr || textureName->length() == 0 ||
        !readCount(dict, "itemWidth", INT_MAX, &width) ||
        !readCount(dict, "itemHeight", INT_MAX, &height) ||
        !readCount(dict, "firstChar", UCHAR_MAX, &firstChar)) {
        CCLog("CCLabelAtlas: %s lacks a texture file, a cell size or a first character",
              ccTextForLog(fntFile).c_str());
        return false;
    }
    const std::string texturePath = directory + textureName->getCString();

    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    // The file gives the cell in pixels but the init takes points: 32 pixels at scale 2 become 16,
    // and updateAtlasValues multiplies by the scale again for texture coordinates. A scale that is
    // not positive gives 0 instead of a division by it.
    const float scaledWidth = scale > 0 ? static_cast<float>(width) / scale : 0.0f;
    const float scaledHeight = scale > 0 ? static_cast<float>(height) / scale : 0.0f;
    // Converting a float beyond the unsigned range is undefined, so such a size becomes 0.
    // Fractions are cut: 15 pixels at scale 2 give 7.
    const unsigned int itemWidth =
        scaledWidth < static_cast<float>(UINT_MAX) ? static_cast<unsigned int>(scaledWidth) : 0;
    const unsigned int itemHeight =
        scaledHeight < static_cast<float>(UINT_MAX) ? static_cast<unsigned int>(scaledHeight) : 0;

    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(texturePath.c_str());
    return initWithString(string, texture, itemWidth, itemHeight,
                          static_cast<unsigned int>(firstChar));
}

void CCLabelAtlas::setString(const char* label) {
    if (label == nullptr) label = "";
    const size_t length = std::char_traits<char>::length(label);
    if (m_pTextureAtlas == nullptr) return;
    // The atlas only grows; a shorter text keeps the larger capacity. The limit is tested before
    // the cast, so the length passed to resizeCapacity is not truncated.
    if (length > m_pTextureAtlas->getCapacity()) {
        if (length > CCTextureAtlas::kMaxCapacity ||
            !m_pTextureAtlas->resizeCapacity(static_cast<unsigned int>(length))) {
            CCLog("CCLabelAtlas: a text of %zu characters does not fit; kept the old one", length);
            return;
        }
    }
    // From here on the text fits. A refused text has returned above, with the string, quads and
    // content size still those of the old one.
    m_sString.assign(label, length);
    updateAtlasValues();
    sayCharactersOutsideTheMap();

    const unsigned int n = static_cast<unsigned int>(length);
    // In 64 bits: the product of a wide cell and a long text does not fit 32.
    const unsigned long long width = static_cast<unsigned long long>(n) * m_uItemWidth;
    setContentSize(CCSize(static_cast<float>(width), static_cast<float>(m_uItemHeight)));
    m_uQuadsToDraw = n;
}

void CCLabelAtlas::sayCharactersOutsideTheMap() {
    // A byte as the line shows it: printable ones quoted, others by their code.
    const auto shown = [](unsigned char byte) {
        // The longest form, such as "\xFF", takes four characters and the terminator.
        char text[8];
        if (byte > 0x20 && byte < 0x7F && byte != '\'') {
            std::snprintf(text, sizeof(text), "'%c'", byte);
        } else {
            std::snprintf(text, sizeof(text), "\\x%02X", byte);
        }
        return std::string(text);
    };
    const long cells = static_cast<long>(m_uItemsPerRow) * static_cast<long>(m_uItemsPerColumn);
    std::string missing;
    for (const char c : m_sString) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // The subtraction wraps in 8 bits exactly as in updateAtlasValues. With start character
        // 48, a space (32) gets code 240, which a map of 10 cells lacks.
        const unsigned char code = static_cast<unsigned char>(byte - m_uMapStartChar);
        if (code < cells || m_saidOutsideTheMap.test(byte)) continue;
        // Marked during the scan, so a byte that occurs twice in one text is listed once.
        m_saidOutsideTheMap.set(byte);
        if (!missing.empty()) missing += ", ";
        missing += shown(byte);
    }
    if (missing.empty()) return;
    CCLogCall("CCLabelAtlas: \"%s\" has characters its map (%ld cells from %s) lacks, drawn from "
              "outside it: %s",
              ccTextForLog(m_sString.substr(0, 64)).c_str(), cells, shown(m_uMapStartChar).c_str(),
              missing.c_str());
}

void CCLabelAtlas::updateAtlasValues() {
    if (m_pTextureAtlas == nullptr) return;
    const unsigned int n = static_cast<unsigned int>(m_sString.size());
    // The capacity always holds the text (setString grows it first); never write past it.
    if (n == 0 || n > m_pTextureAtlas->getCapacity()) return;
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    if (texture == nullptr) return;

    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    // Both sizes are divisors below.
    if (!(textureWide > 0) || !(textureHigh > 0)) return;
    float itemWidthInPixels = static_cast<float>(m_uItemWidth);
    float itemHeightInPixels = static_cast<float>(m_uItemHeight);
    // The cell size is in points and the texture size in pixels; the scale brings them to one unit
    // unless the label is told to ignore it.
    if (!m_bIgnoreContentScaleFactor) {
        const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
        itemWidthInPixels *= scale;
        itemHeightInPixels *= scale;
    }
    // A texture narrower than one cell has no whole column: count it as one so the
    // row arithmetic does not divide by zero.
    const unsigned int perRow = m_uItemsPerRow > 0 ? static_cast<unsigned int>(m_uItemsPerRow) : 1;

    ccV3F_C4B_T2F_Quad* quads = m_pTextureAtlas->getQuads();
    const ccColor4B color = {_displayedColor.r, _displayedColor.g, _displayedColor.b,
                             _displayedOpacity};
    const float itemWidth = static_cast<float>(m_uItemWidth);
    const float itemHeight = static_cast<float>(m_uItemHeight);
    for (unsigned int i = 0; i < n; ++i) {
        // With start character 48 and 8 cells in a row, '9' (57) has code 9, which is column 1 of
        // row 1.
        const unsigned char code =
            static_cast<unsigned char>(static_cast<unsigned char>(m_sString[i]) - m_uMapStartChar);
        const unsigned int column = code % perRow;
        const unsigned int row = code / perRow;

        const float left = itemWidthInPixels * static_cast<float>(column) / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = itemHeightInPixels * static_cast<float>(row) / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;

        ccV3F_C4B_T2F_Quad& quad = quads[i];
        const float x = static_cast<float>(static_cast<unsigned long long>(i) * m_uItemWidth);
        // Row 0 is the top of the image, so the smaller vertical coordinate goes to the upper
        // corners, while the vertices below count y upward from the baseline of the node.
        quad.tl.texCoords = {left, top};
        quad.tr.texCoords = {right, top};
        quad.bl.texCoords = {left, bottom};
        quad.br.texCoords = {right, bottom};
        quad.bl.vertices = {x, 0, 0};
        quad.br.vertices = {x + itemWidth, 0, 0};
        quad.tl.vertices = {x, itemHeight, 0};
        quad.tr.vertices = {x + itemWidth, itemHeight, 0};
        quad.tl.colors = color;
        quad.tr.colors = color;
        quad.bl.colors = color;
        quad.br.colors = color;
    }
    m_pTextureAtlas->setDirty(true);
    const unsigned int total = m_pTextureAtlas->getTotalQuads();
    // The number of quads in the atlas is raised but not lowered here. After "1000" becomes "999"
    // four remain, and m_uQuadsToDraw, set to 3 in setString, leaves the last one out.
    if (total < n) m_pTextureAtlas->increaseTotalQuadsWith(n - total);
}
