// Animation.h: the player of the game's frame animations: an interval action
// that shows, at every step, the frame of an animation file that belongs to
// the elapsed time, in a container node of its own.
#ifndef GAME_ANIMATION_ANIMATION_H
#define GAME_ANIMATION_ANIMATION_H

#include <memory>

#include "actions/CCActionInterval.h"
#include "base/CCGeometry.h"

class AnimationData;
class CCArray;
class CCNode;
class FrameData;

// How insert() treats a node the scripts put into a layer (script constants).
enum {
    // Stays under its own parent; taken out of it when the animation goes.
    kRemove = 0,
    // Stays under its own parent, and stays there when the animation goes.
    kNotRemove = 1,
    // Moves into the animation's container (a layer's own sprite is one).
    kAsChild = 2,
};

// What shows one layer.
class NodeData : public CCObject {
public:
    // Autoreleased; no node, no clip rectangle, base values 0, mode kRemove.
    static NodeData* create();
    bool init();
    // A kRemove node leaves its parent (with cleanup).
    ~NodeData() override;

    NodeData(const NodeData&) = delete;
    NodeData& operator=(const NodeData&) = delete;

    CCNode* getNode() const { return m_pNode; }
    // Retains node.
    void setNode(CCNode* node);
    FrameData* getBaseValues() const { return m_pBaseValues; }
    const CCRect* getClipRect() const { return m_clipRect.get(); }
    void setClipRect(const CCRect& rect);
    signed char getMode() const { return m_mode; }
    void setMode(signed char mode) { m_mode = mode; }

private:
    NodeData() = default;

    // Retained: a node a script inserted may otherwise be freed under us.
    CCNode* m_pNode = nullptr;
    std::unique_ptr<CCRect> m_clipRect;
    FrameData* m_pBaseValues = nullptr;  // retained
    signed char m_mode = kRemove;
};

// Animation files arrive with hot updates and scripts drive the player, so it
// keeps alive what it draws with: its container, its data and the nodes
// inserted into it are retained; frame and image indices are checked (an image
// index past the image list hides the layer for that frame); only sprites are
// given display frames; any layer count up to 255 works.
class Animation : public CCActionInterval {
public:
    Animation();
    // The container leaves its parent (with cleanup); kRemove nodes leave theirs.
    ~Animation() override;

    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Autoreleased, or null (logged) when the file or the parent is null, the
    // file cannot be read or its fps is 0. The container joins parent at once.
    static Animation* create(const char* fileName, CCNode* parent);
    bool init(const char* fileName, CCNode* parent);

    // A new animation of the same data, duration and clip rectangles, in a
    // new container under the parent of this one's container (when it has
    // one); without inserted nodes, move or rotation.
    CCObject* copyWithZone(CCZone* pZone) override;
    void update(float t) override;
    void startWithTarget(CCNode* pTarget) override;
    void stop() override;
    // Null: frames of an animation file do not run backwards.
    CCActionInterval* reverse() override;

    // Moves the container to `to` between the two frames of the first pass
    // (lastFrame -1: the last frame). Ignored unless 0 <= firstFrame <=
    // lastFrame < frame count. Called after the first start, `to` counts as
    // an offset from the position the container had then.
    void move(const CCPoint& to, int firstFrame, int lastFrame);
    // Turns the container to angle degrees, with the same rules as move.
    void rotate(float angle, int firstFrame, int lastFrame);

    // Drives node with the layer's frames in place of the layer's own sprite
    // (which leaves its parent, as does any node inserted there before); the
    // node's position, scales and rotations now are the base the frames add
    // to. Frame 0 is applied at once. Ignored for a null node or a layer past
    // the list.
    void insert(CCNode* node, unsigned int layer, char mode);
    // Clips the layer's sprite to rect (in the container's space) once the
    // layer first shows an image. Ignored for a layer outside the list.
    void setClipRect(const CCRect& rect, int layer);

    // Plays the frames at fps frames per second from now on; the timing starts
    // again. 0 is ignored.
    void setFps(unsigned char fps);
    // The file's own rate, whatever setFps set.
    unsigned char getFps() const;
    unsigned char getFrameCount() const;
    // The frame the last update computed (the frame count once the end is reached).
    int getFrameIndex() const { return m_frameIndex; }

    // The node the layers are drawn into; the scripts place it.
    CCNode* getContainer() const { return m_pContainer; }
    AnimationData* getData() const { return m_pData; }
    CCArray* getLayers() const { return m_pLayers; }

private:
    bool initWithData(AnimationData* data, CCNode* parent);
    // insert, with the animation and the node held.
    void insertRetained(CCNode* node, unsigned int layer, char mode);
    void applyMove(unsigned int frame);
    void applyRotation(unsigned int frame);
    void showFrame(unsigned int frame);
    // The layer's sprite for an image; null when no frame of that name exists.
    CCNode* makeLayerSprite(NodeData* entry, unsigned int layer, const char* frameName,
                            const CCPoint& anchor);

    CCNode* m_pContainer = nullptr;  // retained
    bool m_bMovePending = false;
    bool m_bRotatePending = false;
    float m_fRotationStart = 0;
    float m_fRotationDelta = 0;  // the target angle until the first start
    int m_nStartCount = 0;
    int m_frameIndex = 0;
    int m_moveFirstFrame = 0;
    int m_rotateFirstFrame = 0;
    int m_moveLastFrame = 0;
    int m_rotateLastFrame = 0;
    AnimationData* m_pData = nullptr;  // retained
    CCArray* m_pLayers = nullptr;      // retained, NodeData per layer
    CCPoint m_startPosition;
    CCPoint m_moveDelta;  // the target point until the first start
    bool m_bOriginTaken = false;  // the first start has happened
};

#endif
