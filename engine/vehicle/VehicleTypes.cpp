/*
 * Adds the driving package's component classes to the engine's shared type registry, one add call
 * per class.
 */
#include "engine/core/Type.h"
#include "engine/vehicle/Vehicle.h"

namespace engine {

void registerVehicleTypes() {
  auto& t = types();
  t.add<CarController>();
  t.add<CarLights>();
  t.add<CarRecovery>();
  t.add<DrivingControls>();
  t.add<CarCamera>();
  t.add<ShotClearance>();
  t.add<CarAudio>();
  t.add<RoadNetwork>();
}

}  // namespace engine
