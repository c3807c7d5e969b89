// AnimationFileBuilder.h: writes frame-animation files for the tests and the
// benchmarks (the game has no writer of its own: its content tools make them).
#ifndef TESTS_GAME_ANIMATION_ANIMATIONFILEBUILDER_H
#define TESTS_GAME_ANIMATION_ANIMATIONFILEBUILDER_H

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace anim_test {

// Turns a description of an animation, held in plain structs, into the bytes of an animation file.
// A caller fills an AnimationFile with resources, images and layers of Records; bytes() writes the
// header, then the three lists in that order, with numbers lowest byte first, and writeBytes puts
// the result on disk. Nothing is checked on the way, which lets a test write counts or values that
// contradict each other. sheetPlist stands apart and makes the text of a sprite sheet that a
// resource may name.
struct Record {
    unsigned char image = 0;  // 254 keep, 255 hidden (a 1-byte record)
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotationX = 0, rotationY = 0;
    unsigned char opacity = 255, red = 255, green = 255, blue = 255;
};

// What is not given keeps its default: scale 1, no rotation, opaque white.
inline Record at(unsigned char image, float x, float y) {
    Record r;
    r.image = image;
    r.x = x;
    r.y = y;
    return r;
}

// The other fields keep their defaults but do not reach the file, since bytes() stops after the
// image index 255.
inline Record hidden() {
    Record r;
    r.image = 255;
    return r;
}

struct Image {
    std::string name;
    float anchorX = 0.5f, anchorY = 0.5f;
};

// The header counts follow what was added unless set by hand (a test of an
// inconsistent file sets them).
struct AnimationFile {
    unsigned char fps = 24;
    unsigned char playLimit = 0;
    // The file has one frame count for all layers, so the layers should be equally long; a longer
    // or shorter second layer makes the file inconsistent.
    int frameCount = -1;     // -1: the length of the first layer
    int resourceCount = -1;  // -1: resources.size()
    int imageCount = -1;
    int layerCount = -1;
    std::vector<std::string> resources;
    std::vector<Image> images;
    std::vector<std::vector<Record>> layers;

    // A full record takes 29 bytes: 1 for the image index, 24 for six floats and 4 for opacity and
    // colour.
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out;
        // Keeps the low 8 bits, so a count of 256 would be written as 0; 255 is the largest that
        // survives.
        const auto byte = [&](int v) { out.push_back(static_cast<unsigned char>(v)); };
        const auto u16 = [&](std::size_t v) {
            byte(static_cast<int>(v & 0xFF));
            byte(static_cast<int>((v >> 8) & 0xFF));
        };
        const auto f32 = [&](float v) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            for (int i = 0; i < 4; ++i) byte(static_cast<int>((bits >> (8 * i)) & 0xFF));
        };
        // The length goes in front and no terminator follows, so a name may hold zero bytes. It
        // must stay below 65536 bytes, as the length has 16 bits.
        const auto text = [&](const std::string& s) {
            u16(s.size());
            out.insert(out.end(), s.begin(), s.end());
        };
        byte(fps);
        byte(playLimit);
        byte(frameCount >= 0 ? frameCount : (layers.empty() ? 0 : static_cast<int>(layers[0].size())));
        byte(resourceCount >= 0 ? resourceCount : static_cast<int>(resources.size()));
        byte(imageCount >= 0 ? imageCount : static_cast<int>(images.size()));
        byte(layerCount >= 0 ? layerCount : static_cast<int>(layers.size()));
        for (const std::string& r : resources) text(r);
        for (const Image& i : images) {
            text(i.name);
            f32(i.anchorX);
            f32(i.anchorY);
        }
        for (const std::vector<Record>& layer : layers) {
            for (const Record& r : layer) {
                byte(r.image);
                // The reader learns from the index alone that no more bytes belong to this record,
                // so nothing may be written after it.
                if (r.image == 255) continue;
                for (float v : {r.x, r.y, r.scaleX, r.scaleY, r.rotationX, r.rotationY}) f32(v);
                byte(r.opacity);
                byte(r.red);
                byte(r.green);
                byte(r.blue);
            }
        }
        return out;
    }
};

// Replaces a file that is already there. The folder must exist, as ofstream does not create one.
inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeAnimation(const std::string& path, const AnimationFile& file) { writeBytes(path, file.bytes()); }

// A sprite sheet property list: frames side by side in one row of w x h cells.
inline std::string sheetPlist(const std::string& texture, const std::vector<std::string>& frames, int w, int h) {
    // Cell i starts at x = i * w: with cells of 16 x 16 the second frame gets {{16,0},{16,16}}.
    // Names go into the XML as they are, so they must not contain characters such as & or <.
    std::string body;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string rect = "{{" + std::to_string(static_cast<int>(i) * w) + ",0},{" + std::to_string(w) +
                                 "," + std::to_string(h) + "}}";
        body += "<key>" + frames[i] + "</key><dict><key>frame</key><string>" + rect +
                "</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{" +
                std::to_string(w) + "," + std::to_string(h) + "}</string></dict>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           body + "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>" +
           "<key>textureFileName</key><string>" + texture + "</string></dict></dict></plist>\n";
}

}  // namespace anim_test

#endif
