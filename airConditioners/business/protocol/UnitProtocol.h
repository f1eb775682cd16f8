#pragma once

// The whole unit protocol library: records, command texts, frames, links, reports,
// discovery and the provisioning exchange.
#include "AttributeCodes.h"
#include "Discovery.h"
#include "ProtocolTypes.h"
#include "Provisioning.h"
#include "ReportParser.h"
#include "SerialFrames.h"
#include "SerialNumbers.h"
#include "SocketOps.h"
#include "UnitLink.h"
#include "WireBytes.h"
