// MoviePlayerViewController.h: plays the intro movie "start.mp4" of the
// resources full-window over the game and tells when it has finished.
#ifndef GAME_COMMON_MOVIEPLAYERVIEWCONTROLLER_H
#define GAME_COMMON_MOVIEPLAYERVIEWCONTROLLER_H

#include "base/CCObject.h"

class MovieLayer;

class MoviePlayerViewController : public CCObject {
public:
    MoviePlayerViewController();
    ~MoviePlayerViewController() override;

    // Starts the movie over the running scene. A movie that is missing or
    // cannot be decoded counts as finished at once.
    virtual void play();
    virtual bool isPlayEnd();
    // The movie ended (or failed, or was stopped): takes it off the screen.
    virtual void movieFinishedCallback();

    // The resource played by play().
    static const char* const kMovieFile;

protected:
    bool m_playEnd;

private:
    MovieLayer* m_layer;
};

#endif
