// LuaTileMapShims.h: tile-map calls whose script form would hand the engine a
// pointer into the wrapper's own temporaries (the tile array, the parser's
// attribute list) or a length longer than the text. Only the generated
// wrappers include this header (the generator hook routes their calls here).
#ifndef SCRIPTING_LUA_BINDINGS_LUATILEMAPSHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUATILEMAPSHIMS_H

#include <cstring>

#include "platform/CCCommon.h"
#include "tilemap_parallax_nodes/CCTMXLayer.h"
#include "tilemap_parallax_nodes/CCTMXXMLParser.h"

// A number names no storage the layer could keep, read and free: the layer
// keeps its tiles and the script gets its number back.
inline void lua_CCTMXLayer_setTiles(CCTMXLayer* self, unsigned int* /*number*/) {
    CCLogCall("CCTMXLayer:setTiles: a number is no tile array; the layer keeps its tiles (%s)",
          self->getLayerName());
}

// Scripts give the flags as a number (kCCTMXTileHorizontalFlag is 2147483648):
// its low 32 bits are the flag bits.
inline void lua_CCTMXLayer_setTileGID(CCTMXLayer* self, unsigned int gid, const CCPoint& pos) {
    self->setTileGID(gid, pos);
}
inline void lua_CCTMXLayer_setTileGID(CCTMXLayer* self, unsigned int gid, const CCPoint& pos, int flags) {
    self->setTileGID(gid, pos, static_cast<ccTMXTileFlags>(static_cast<unsigned int>(flags) & kCCFlipedAll));
}

// The parser reads name and value pairs ended by a null entry: the one string
// becomes a list of that string alone, which names no attribute.
inline void lua_CCTMXMapInfo_startElement(CCTMXMapInfo* self, void* /*ctx*/, const char* name,
                                          const char** atts) {
    const char* list[2] = {atts != nullptr ? *atts : nullptr, nullptr};
    self->startElement(self, name, list);
}

inline void lua_CCTMXMapInfo_endElement(CCTMXMapInfo* self, void* /*ctx*/, const char* name) {
    self->endElement(self, name);
}

// Never more characters than the text holds.
inline void lua_CCTMXMapInfo_textHandler(CCTMXMapInfo* self, void* /*ctx*/, const char* text, int len) {
    if (text == nullptr || len <= 0) return;
    const size_t length = std::strlen(text);
    if (static_cast<size_t>(len) > length) len = static_cast<int>(length);
    self->textHandler(self, text, len);
}

#endif
