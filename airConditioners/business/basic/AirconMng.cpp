#include "AirconMng.h"

#include "util/AppState.h"
#include "util/Log.h"
#include "util/Util.h"

AirconMng::AirconMng()
    : m_localMac(Util::getLocalMACAddress())
{
}

AirconMng::~AirconMng() = default;

void AirconMng::clearData()
{
    Log::info("%s start.", __func__);
    // No units, groups or relay link exist yet; what remains of emptying is the run state.
    auto& state = AppState::shared();
    if (state.mRunsts() != AppState::Idle)
        state.setMRunsts(AppState::Idle);
}
