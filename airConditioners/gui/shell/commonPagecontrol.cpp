#include "commonPagecontrol.h"
