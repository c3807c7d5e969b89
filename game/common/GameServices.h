// GameServices.h: the game's native services as one: what the scripts of a
// run leave in them (a connection, a download, replies, a movie) goes with
// that run.
#ifndef GAME_COMMON_GAMESERVICES_H
#define GAME_COMMON_GAMESERVICES_H

namespace GameServices {

// Brings every service back to its start state: the server connection is
// closed and disposed, with its heartbeat and the replies not yet read; the
// hot-update client's download is stopped, and it forgets its state, progress
// and update folder; the utility API's replies not yet read are dropped and
// the intro movie is stopped. Called where a run's scripts end, when the game
// restarts (--watch): after the scenes have ended (their handlers may still
// use the services) and before the script state closes. Main thread.
void reset();

}  // namespace GameServices

#endif
