// LuaParticleShims.h: particle calls whose script form is guarded. A particle
// record is a raw pointer that no script function hands out, so a "tCCParticle"
// value reaching these calls was made by a cast and may point anywhere; a
// system's batch pointer is weak and owned by the batch's bookkeeping. The
// declarations route the wrappers here (tolua_outside).
#ifndef SCRIPTING_LUA_BINDINGS_LUAPARTICLESHIMS_H
#define SCRIPTING_LUA_BINDINGS_LUAPARTICLESHIMS_H

#include <cstdint>

#include "base/CCGeometry.h"
#include "particle_nodes/CCParticleBatchNode.h"
#include "particle_nodes/CCParticleSystem.h"
#include "platform/CCCommon.h"

// True when the record is one of the system's own.
inline bool lua_CCParticleSystem_ownsParticle(CCParticleSystem* self, const tCCParticle* particle) {
    const tCCParticle* first = self->getParticles();
    if (first == nullptr || particle == nullptr) return false;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(particle);
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(first);
    if (at < start) return false;
    const std::uintptr_t offset = at - start;
    return offset % sizeof(tCCParticle) == 0 &&
           offset / sizeof(tCCParticle) < self->getAllocatedParticles();
}

inline void lua_CCParticleSystem_initParticle(CCParticleSystem* self, tCCParticle* particle) {
    if (!lua_CCParticleSystem_ownsParticle(self, particle)) {
        CCLogCall("CCParticleSystem:initParticle: not a particle of this system");
        return;
    }
    self->initParticle(particle);
}

inline void lua_CCParticleSystem_updateQuadWithParticle(CCParticleSystem* self, tCCParticle* particle,
                                                        const CCPoint& newPosition) {
    if (!lua_CCParticleSystem_ownsParticle(self, particle)) {
        CCLogCall("CCParticleSystem:updateQuadWithParticle: not a particle of this system");
        return;
    }
    self->updateQuadWithParticle(particle, newPosition);
}

// A system joins and leaves a batch through the batch's addChild and removeChild,
// which reserve and free its run of quads; a batch set any other way would be a
// dangling weak pointer with no run behind it. Scripts can only confirm the
// current one.
inline void lua_CCParticleSystem_setBatchNode(CCParticleSystem* self, CCParticleBatchNode* batch) {
    if (batch != self->getBatchNode()) {
        CCLogCall("CCParticleSystem:setBatchNode: systems join and leave batches through the batch");
        return;
    }
    self->setBatchNode(batch);
}

#endif  // SCRIPTING_LUA_BINDINGS_LUAPARTICLESHIMS_H
