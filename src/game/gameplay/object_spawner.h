#pragma once
// Placed in scenes; it holds nothing and does nothing.
#include "engine/component.h"

namespace sky {

class ObjectSpawner : public Component {};

}  // namespace sky
