// AnimationData.h: the game's layered frame animations as read from their
// binary files: the resources an animation needs, its named images and, for
// every layer, one record per frame.
//
// File layout (little-endian, floats IEEE-754 single precision, no magic):
//   header      fps, play-count limit (0: none), frame count, resource count,
//               image count, layer count: one unsigned byte each
//   resources   resource count x { u16 n, n bytes of file name }
//   images      image count x { u16 n, n bytes of sprite-frame name,
//                               f32 anchor x, f32 anchor y }
//   frames      layer count x frame count x { u8 image index, and unless it
//               is 255: f32 x, y, scale x, scale y, rotation x, rotation y
//               (degrees), u8 opacity, red, green, blue }
// Image index 0-253 names an image, 254 keeps the layer's current image, 255
// hides the layer for that frame (the record is then one byte long).
#ifndef GAME_ANIMATION_ANIMATIONDATA_H
#define GAME_ANIMATION_ANIMATIONDATA_H

#include <cstddef>
#include <string>
#include <vector>

#include "base/CCGeometry.h"
#include "base/CCObject.h"

class CCArray;

// The characters after the last "/" or "\" of path; the whole path when it has
// neither; "" for null.
std::string getFileName(const char* path);

// A named image of an animation: a sprite frame of the sprite-frame cache and
// the anchor point a layer's sprite takes when it is made for it.
class ImageData : public CCObject {
public:
    // Autoreleased; empty name, anchor (0, 0).
    static ImageData* create();

    std::string name;
    CCPoint anchor;
};

// One frame of one layer. The player also keeps a layer's base values in one:
// the position, scales and rotations of a frame are added to them.
class FrameData : public CCObject {
public:
    // Autoreleased; every field 0.
    static FrameData* create();

    CCPoint position;
    float scaleX = 0;
    float scaleY = 0;
    float rotationX = 0;
    float rotationY = 0;
    unsigned char imageIndex = 0;
    unsigned char opacity = 0;
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

// One parsed animation file. Reading it also loads the textures and registers
// the sprite frames its image and sheet resources provide.
class AnimationData : public CCObject {
public:
    enum ResourceKind { kResourceNone = 0, kResourceImage = 1, kResourceSheet = 2 };
    static constexpr unsigned char kKeepImage = 254;
    static constexpr unsigned char kHidden = 255;

    AnimationData();
    ~AnimationData() override;

    AnimationData(const AnimationData&) = delete;
    AnimationData& operator=(const AnimationData&) = delete;

    // Autoreleased, or null (logged). Animation files arrive with hot updates:
    // a missing file, one shorter than its counts require, a name with a zero
    // byte in it or a number that is not finite refuses the whole file, and
    // nothing of it is loaded. Bytes after the last record, an image index past
    // the image list and a resource of no known kind are read on, with a line
    // naming the place. Each line is said once per file.
    static AnimationData* initWithFile(const char* fileName);

    // Registers the sprite frames of the last image or sheet resource again
    // (for when the sprite-frame cache was purged since the file was read).
    // An image that cannot be loaded is logged the first time only.
    void reloadSpriteFrames();

    unsigned char getFps() const { return m_fps; }
    unsigned char getPlayCountLimit() const { return m_playCountLimit; }
    unsigned char getFrameCount() const { return m_frameCount; }
    unsigned char getResourceCount() const { return m_resourceCount; }
    unsigned char getImageCount() const { return m_imageCount; }
    unsigned char getLayerCount() const { return m_layerCount; }

    // The kind of the last image or sheet resource of the file.
    int getResourceKind() const { return m_resourceKind; }
    // For a single image: the name its sprite frame is registered under; for
    // a sheet: the sheet's file name.
    const std::string& getFrameName() const { return m_frameName; }
    // The file name of the last image or sheet resource.
    const std::string& getResourcePath() const { return m_resourcePath; }
    // The name the file was read by, for lines about it.
    const std::string& getFilePath() const { return m_fileName; }
    // The last sound resource; kept with the data, never played by the player.
    const std::string& getSound() const { return m_sound; }

    // ImageData in file order.
    CCArray* getImages() const { return m_pImages; }
    // One CCArray of FrameData per layer, in frame order.
    CCArray* getLayers() const { return m_pLayers; }

    // Null when the index is past the image list.
    ImageData* imageAt(unsigned int index) const;
    // Null when the layer or the frame is out of range.
    FrameData* frameAt(unsigned int layer, unsigned int frame) const;

private:
    // False with the reason in error when the bytes are not a whole, sound
    // file; nothing is loaded until every record has been read. notes: what is
    // read on although it is wrong, to be said when the file loads.
    bool parse(const unsigned char* bytes, std::size_t size, std::string& error, std::vector<std::string>& notes);
    void loadResource(const std::string& name);
    void registerImageFrame();

    signed char m_resourceKind = kResourceNone;
    std::string m_fileName;
    std::string m_frameName;
    std::string m_resourcePath;
    std::string m_sound;
    CCArray* m_pImages = nullptr;  // retained
    CCArray* m_pLayers = nullptr;  // retained
    unsigned char m_fps = 0;
    unsigned char m_playCountLimit = 0;
    unsigned char m_frameCount = 0;
    unsigned char m_resourceCount = 0;
    unsigned char m_imageCount = 0;
    unsigned char m_layerCount = 0;
};

#endif
