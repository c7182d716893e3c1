// The driving package: cars (CarController), their sounds (CarAudio) and lamps (CarLights),
// putting a car that left the world back on the road (CarRecovery), their on-screen controls
// (DrivingControls), the car-following camera rig (CarCamera), a city's road network
// (RoadNetwork) and the run-wide mobile controller mode (VehicleSettings).
#pragma once

#include "engine/vehicle/CarAudio.h"
#include "engine/vehicle/CarCamera.h"
#include "engine/vehicle/CarController.h"
#include "engine/vehicle/CarLights.h"
#include "engine/vehicle/CarRecovery.h"
#include "engine/vehicle/DrivingControls.h"
#include "engine/vehicle/RoadNetwork.h"
#include "engine/vehicle/ShotClearance.h"
#include "engine/vehicle/VehicleSettings.h"

namespace engine {

// Registers CarController, CarAudio, CarLights, CarRecovery, DrivingControls, CarCamera,
// ShotClearance and RoadNetwork with the type registry.
void registerVehicleTypes();

}  // namespace engine
