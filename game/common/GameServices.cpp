// GameServices.cpp: the services' start state, in one place for the restart
// and the end of the run.
#include "common/GameServices.h"

#include "common/CommonApi.h"
#include "network/SocketConnection.h"
#include "update/VersionUpdate.h"

namespace GameServices {

void reset() {
    SocketConnection::disposeInstance();
    VersionUpdate::resetInstance();
    CommonApi::purgeAsyncResponse();
    // While the director still has the movie on show.
    CommonApi::resetVideo();
}

}  // namespace GameServices
