// AnimationDataManager.h: the cache of parsed animation files, so that every
// animation of one file shares one AnimationData.
#ifndef GAME_ANIMATION_ANIMATIONDATAMANAGER_H
#define GAME_ANIMATION_ANIMATIONDATAMANAGER_H

#include <map>
#include <string>

class AnimationData;
class CCDictionary;

// Entries are keyed by the file-name part of the path ("a/x.anim" and
// "b/x.anim" share the entry of whichever was read first), the name scripts
// know them by.
class AnimationDataManager {
public:
    // Made on first use.
    static AnimationDataManager* getInstance();
    // Forgets every entry and the cache itself; the next getInstance makes an
    // empty one. Animations still playing keep their data.
    static void disposeAnimationDataManager();

    AnimationDataManager(const AnimationDataManager&) = delete;
    AnimationDataManager& operator=(const AnimationDataManager&) = delete;

    // The cached data of the file's name, else the file read and cached. Null
    // (not cached) when the file cannot be read or is refused. Asking for a
    // different path under a name already held logs a line and gives the
    // held data.
    AnimationData* getAnimationData(const char* fileName);

private:
    AnimationDataManager();
    ~AnimationDataManager();

    CCDictionary* m_pCache;                    // file-name part -> AnimationData
    std::map<std::string, std::string> m_paths;  // file-name part -> the path read
};

#endif
