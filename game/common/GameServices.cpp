// GameServices.cpp: the services' start state, in one place for the restart
// and the end of the run.
#include "common/GameServices.h"

#include "network/SocketConnection.h"
#include "update/VersionUpdate.h"

namespace GameServices {

void reset() {
    SocketConnection::disposeInstance();
    VersionUpdate::resetInstance();
}

}  // namespace GameServices
