#pragma once
// The player's objects: four taxis at "Prefabs/Players/Vehicle/0..3" (compact, sedan, van,
// sports) on the vehicle kit, and four people at "Prefabs/Players/Character/0..3" on the
// character kit; also the per-mode objects the scene events switch to
// ("Prefabs/Players/<mode>/Vehicle" and ".../Character").
namespace velmora::content {

inline constexpr int kPlayerVehicleCount = 4;
inline constexpr int kPlayerCharacterCount = 4;

/// How a taxi drives: what its data's specification bars describe.
struct VehicleHandling {
  float mass;         // kg
  float torque;       // N·m at the curve's peak
  float tyreGrip;     // friction coefficient on dry asphalt
  float topSpeedKmh;  // where the top gear meets the rev limit
  float maxRpm;
  float maxSteerAngle;
};

const VehicleHandling& PlayerVehicleHandling(int index);
const char* PlayerVehicleName(int index);
const char* PlayerCharacterName(int index);

/// Registers the player templates; again is harmless.
void RegisterPlayers();

}  // namespace velmora::content
