// AnimationData.cpp: reading frame-animation files and registering the sprite
// frames they provide.
#include "animation/AnimationData.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/CCArray.h"
#include "platform/CCCommon.h"
#include "platform/CCFileUtils.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/ccLogOnce.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

namespace {

// Reads little-endian numbers off a buffer and refuses to step past its end:
// every count in these files comes from the file itself.
class ByteCursor {
public:
    // The buffer is borrowed, not copied, so it must outlive the cursor. Every read keeps m_offset
    // at or below m_size, which is why the unsigned subtraction m_size - m_offset in the checks
    // below cannot wrap.
    ByteCursor(const unsigned char* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}

    std::size_t offset() const { return m_offset; }

    bool readByte(unsigned char& out) {
        if (m_size - m_offset < 1) return false;
        out = m_bytes[m_offset++];
        return true;
    }

    // Low byte first: the bytes 05 01 give 5 + 1 * 256 = 261. When fewer than two bytes are left,
    // neither the offset nor out changes.
    bool readU16(unsigned int& out) {
        if (m_size - m_offset < 2) return false;
        out = static_cast<unsigned int>(m_bytes[m_offset]) |
              static_cast<unsigned int>(m_bytes[m_offset + 1]) << 8;
        m_offset += 2;
        return true;
    }

    // Assembled byte by byte, so the host's byte order does not matter.
    bool readFloat(float& out) {
        if (m_size - m_offset < 4) return false;
        std::uint32_t bits = 0;
        // Runs from the last byte to the first, so the last one ends up on top: 00 00 80 3F
        // becomes 0x3F800000, which is 1.0f.
        for (int i = 3; i >= 0; --i) bits = bits << 8 | m_bytes[m_offset + i];
        // Copying the bits avoids the undefined behaviour of reading an integer through a float
        // pointer.
        std::memcpy(&out, &bits, sizeof(out));
        m_offset += 4;
        return true;
    }

    // The length is checked before anything is copied, so a large n in a short file costs no
    // allocation. An n of 0 succeeds with an empty text.
    bool readText(std::size_t n, std::string& out) {
        if (m_size - m_offset < n) return false;
        out.assign(reinterpret_cast<const char*>(m_bytes + m_offset), n);
        m_offset += n;
        return true;
    }

private:
    const unsigned char* m_bytes;
    std::size_t m_size;
    std::size_t m_offset = 0;
};

bool hasText(const std::string& name, const char* text) { return name.find(text) != std::string::npos; }

// "1 layer", "2 layers".
std::string counted(unsigned int n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Stores the reason and returns false, so that parse can refuse a file in one return statement. It
// holds a reference to the caller's string, which must outlive it.
struct Failure {
    std::string& error;
    bool operator()(const std::string& why) const {
        error = why;
        return false;
    }
};

}  // namespace

std::string getFileName(const char* path) {
    if (path == nullptr) return std::string();
    const std::string text(path);
    const std::size_t slash = text.find_last_of("/\\");
    // A path that ends in a separator gives an empty name: "a/b.png" gives "b.png", "a/" gives "".
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

ImageData* ImageData::create() {
    ImageData* image = new ImageData();
    image->autorelease();
    return image;
}

FrameData* FrameData::create() {
    FrameData* frame = new FrameData();
    frame->autorelease();
    return frame;
}

AnimationData::AnimationData() {
    // create hands back an autoreleased array; the retain keeps it past the current pool, and the
    // destructor's release balances it.
    m_pImages = CCArray::create();
    m_pImages->retain();
    m_pLayers = CCArray::create();
    m_pLayers->retain();
}

AnimationData::~AnimationData() {
    CC_SAFE_RELEASE(m_pImages);
    CC_SAFE_RELEASE(m_pLayers);
}

AnimationData* AnimationData::initWithFile(const char* fileName) {
    if (fileName == nullptr || *fileName == '\0') {
        CCLog("AnimationData: no file name");
        return nullptr;
    }
    // A refused file is not cached, so a scene that asks for it every frame
    // reads it every frame: each line is said once.
    unsigned long size = 0;
    // getFileData returns an array the caller must delete, and the unique_ptr does so on every
    // return below. parse copies what it keeps, so nothing points into the buffer afterwards.
    std::unique_ptr<unsigned char[]> bytes(CCFileUtils::sharedFileUtils()->getFileData(fileName, "rb", &size));
    if (bytes == nullptr) {
        CCLogCallOnce("AnimationData: %s could not be read", ccTextForLog(fileName).c_str());
        return nullptr;
    }
    AnimationData* data = new AnimationData();
    data->m_fileName = fileName;
    std::string error;
    std::vector<std::string> notes;
    if (!data->parse(bytes.get(), size, error, notes)) {
        CCLogCallOnce("AnimationData: %s refused: %s", ccTextForLog(fileName).c_str(), error.c_str());
        // The object still has the single reference from new, so this release destroys it along
        // with whatever parse had filled in.
        data->release();
        return nullptr;
    }
    // Reached only after a successful parse: a refused file gets its one refusal line and its
    // notes are dropped.
    CCDataFileLog log("AnimationData: " + ccTextForLog(fileName));
    for (const std::string& note : notes) log.say("%s", note.c_str());
    data->autorelease();
    return data;
}

// Works in two phases: every record is read and checked first, and only then are the collected
// resources loaded, so a refusal never leaves textures or sprite frames behind. The members are
// filled in on the way, so after false the object is half built and must be thrown away. One
// resource "a.png" (7 bytes), one image "a.png" (15) and one visible frame (29) after the 6-byte
// header make 57 bytes; a hidden frame would make it 29.
bool AnimationData::parse(const unsigned char* bytes, std::size_t size, std::string& error,
                          std::vector<std::string>& notes) {
    const Failure fail{error};
    ByteCursor in(bytes, size);
    const std::string fileSize = " (the file is " + std::to_string(size) + " bytes)";
    unsigned char header[6];
    for (unsigned char& field : header) {
        if (!in.readByte(field)) return fail("the header is shorter than 6 bytes" + fileSize);
    }
    m_fps = header[0];
    m_playCountLimit = header[1];
    m_frameCount = header[2];
    m_resourceCount = header[3];
    m_imageCount = header[4];
    m_layerCount = header[5];

    std::vector<std::string> resources;
    for (unsigned int i = 0; i < m_resourceCount; ++i) {
        // Taken before the record is read, so the message names the byte where the record starts,
        // not where reading stopped.
        const std::string record = "resource " + std::to_string(i) + " at byte " + std::to_string(in.offset());
        unsigned int n = 0;
        std::string name;
        // The order matters: readText may use n only once readU16 has succeeded.
        if (!in.readU16(n) || !in.readText(n, name)) {
            return fail(record + " runs past the end of the file" + fileSize + "; the header counts " +
                        counted(m_resourceCount, "resource"));
        }
        // A zero byte would cut the name short wherever it is looked up.
        if (name.find('\0') != std::string::npos) return fail(record + " has a zero byte in its name");
        // An empty name is dropped without a note, but m_resourceCount still includes it.
        if (n > 0) resources.push_back(name);
        // These are the same texts loadResource looks for. A kind added there has to be added here
        // too, or its files would be noted as ignored while being loaded.
        if (n > 0 && !hasText(name, ".png") && !hasText(name, ".plist") && !hasText(name, ".mp3") &&
            !hasText(name, ".ogg") && !hasText(name, ".wav")) {
            notes.push_back(record + " \"" + ccTextForLog(name) + "\" is neither a .png image, a .plist sheet nor a sound; ignored");
        }
    }

    for (unsigned int i = 0; i < m_imageCount; ++i) {
        const std::string record = "image " + std::to_string(i) + " at byte " + std::to_string(in.offset());
        unsigned int n = 0;
        ImageData* image = ImageData::create();
        // The || chain reads the fields strictly in file order and stops at the first that does
        // not fit. The early returns need no cleanup, since the image belongs to the autorelease
        // pool.
        if (!in.readU16(n) || !in.readText(n, image->name) || !in.readFloat(image->anchor.x) ||
            !in.readFloat(image->anchor.y)) {
            return fail(record + " runs past the end of the file" + fileSize + "; the header counts " +
                        counted(m_imageCount, "image"));
        }
        if (image->name.find('\0') != std::string::npos) return fail(record + " has a zero byte in its name");
        if (!std::isfinite(image->anchor.x) || !std::isfinite(image->anchor.y)) {
            return fail(record + " has an anchor that is not a finite number");
        }
        // Added in file order, so the position in the array is the number that a frame's
        // imageIndex refers to.
        m_pImages->addObject(image);
    }

    for (unsigned int layer = 0; layer < m_layerCount; ++layer) {
        CCArray* frames = CCArray::createWithCapacity(m_frameCount);
        m_pLayers->addObject(frames);
        for (unsigned int f = 0; f < m_frameCount; ++f) {
            FrameData* frame = FrameData::create();
            // Added before it is read, hidden or not, so that a frame's position in the array is
            // its frame number.
            frames->addObject(frame);
            const std::string record = "the record of layer " + std::to_string(layer) + " frame " +
                                       std::to_string(f) + " at byte " + std::to_string(in.offset());
            if (!in.readByte(frame->imageIndex)) {
                return fail(record + " is missing" + fileSize + "; the header counts " +
                            counted(m_layerCount, "layer") + " of " + counted(m_frameCount, "frame"));
            }
            // A hidden record ends after its index byte. Reading on would take the next record's
            // bytes for this one's; the other fields simply stay 0.
            if (frame->imageIndex == kHidden) continue;
            // The order here is the order in the file; moving an entry would swap values without
            // any error.
            float* const floats[] = {&frame->position.x, &frame->position.y, &frame->scaleX,
                                     &frame->scaleY,     &frame->rotationX,  &frame->rotationY};
            bool whole = true;
            // Once a read fails, the && skips the remaining ones, so a later and smaller field
            // cannot be read from the bytes left over.
            for (float* value : floats) whole = whole && in.readFloat(*value);
            whole = whole && in.readByte(frame->opacity) && in.readByte(frame->red) &&
                    in.readByte(frame->green) && in.readByte(frame->blue);
            if (!whole) return fail(record + " is cut short" + fileSize);
            for (float* value : floats) {
                if (!std::isfinite(*value)) return fail(record + " holds a number that is not finite");
            }
            // The player hides the layer where its image is not in the list.
            if (frame->imageIndex < kKeepImage && frame->imageIndex >= m_imageCount) {
                notes.push_back(record + " names image " + std::to_string(frame->imageIndex) + ", but the file has " +
                                counted(m_imageCount, "image") + "; the layer is hidden there");
            }
        }
    }
    // Every record has been read by now, so this is a surplus and not an error: 60 bytes with
    // records ending at byte 57 leave 3.
    if (in.offset() < size) {
        notes.push_back(std::to_string(size - in.offset()) + " bytes after the last record, from byte " +
                        std::to_string(in.offset()) + ", are ignored (do the header's counts match the file?)");
    }

    // Done in file order, and the single resource members are overwritten each time. With "a.png"
    // followed by "b.plist" both are loaded, but the members describe "b.plist".
    for (const std::string& name : resources) loadResource(name);
    return true;
}

void AnimationData::loadResource(const std::string& name) {
    // The first of these texts found anywhere in the name decides, so
    // "x.png.plist" counts as an image: stored files rely on it.
    if (hasText(name, ".png")) {
        m_resourceKind = kResourceImage;
        // The sprite frame is registered under the bare file name while the texture is loaded by
        // the full one: "ui/a.png" is found as "a.png".
        m_frameName = getFileName(name.c_str());
        m_resourcePath = name;
        registerImageFrame();
    } else if (hasText(name, ".plist")) {
        m_resourceKind = kResourceSheet;
        m_frameName = name;
        m_resourcePath = name;
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(name.c_str());
    } else if (hasText(name, ".mp3") || hasText(name, ".ogg") || hasText(name, ".wav")) {
        // Only the name is kept. The resource kind and path stay as an earlier image or sheet left
        // them.
        m_sound = name;
    }
}

// Works from m_resourcePath and m_frameName, which loadResource has to set first. Because they
// stay set even when the texture fails to load, reloadSpriteFrames can call this again later.
void AnimationData::registerImageFrame() {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(m_resourcePath.c_str());
    if (texture == nullptr) {
        CCLogOnce("AnimationData: %s: image %s could not be loaded", ccTextForLog(m_fileName).c_str(),
                  ccTextForLog(m_resourcePath).c_str());
        return;
    }
    const CCSize size = texture->getContentSize();
    // The rectangle covers the whole texture, so the image becomes a single sprite frame.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height));
    if (frame != nullptr) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(frame, m_frameName.c_str());
    }
}

// Only one resource is remembered, so earlier images or sheets of the same file are not registered
// again. A file with neither kind leaves this without effect.
void AnimationData::reloadSpriteFrames() {
    if (m_resourceKind == kResourceImage) {
        registerImageFrame();
    } else if (m_resourceKind == kResourceSheet) {
        CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(m_resourcePath.c_str());
    }
}

// The pointer is borrowed from the array; a caller that keeps it beyond this object's life must
// retain it.
ImageData* AnimationData::imageAt(unsigned int index) const {
    if (index >= m_pImages->count()) return nullptr;
    return static_cast<ImageData*>(m_pImages->objectAtIndex(index));
}

FrameData* AnimationData::frameAt(unsigned int layer, unsigned int frame) const {
    // The layer has to be checked before its array is fetched for the frame check. A file with no
    // layers or no frames gives null for every index.
    if (layer >= m_pLayers->count()) return nullptr;
    CCArray* frames = static_cast<CCArray*>(m_pLayers->objectAtIndex(layer));
    if (frame >= frames->count()) return nullptr;
    return static_cast<FrameData*>(frames->objectAtIndex(frame));
}
