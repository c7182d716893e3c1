#include "engine/core/Type.h"
#include "engine/vehicle/Vehicle.h"

namespace engine {

void registerVehicleTypes() {
  auto& t = types();
  t.add<CarController>();
  t.add<CarRecovery>();
  t.add<DrivingControls>();
  t.add<CarCamera>();
  t.add<RoadNetwork>();
}

}  // namespace engine
