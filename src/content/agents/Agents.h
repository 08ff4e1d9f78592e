#pragma once
// The city's people and traffic as templates: pedestrians at "Prefabs/Pedestrians/<n>" and
// traffic vehicles at "Prefabs/Traffic/<n>". Each carries its tag ("Pedestrian" / "Traffic"),
// its layer, a kinematic body with a collider (placed by code, seen by triggers and rays),
// forward-facing "RaycastPoint" children for its obstacle rays and an Animator with the
// integer "MoveState" (0 idle, 1 slow, 2 fast).
#include <string>

#include "content/models/HumanModel.h"

namespace velmora::content {

inline constexpr int kPedestrianLookCount = 8;
inline constexpr int kTrafficModelCount = 8;

std::string PedestrianTemplatePath(int index);
std::string TrafficTemplatePath(int index);

/// What a traffic model is (hatchback, sedan, bus, truck, delivery van), for logs and demos.
const char* TrafficModelName(int index);
const char* PedestrianLookName(int index);
/// The look of pedestrian template index (clamped), for builders that dress a ragdoll alike.
const HumanLook& PedestrianLook(int index);

/// Registers every pedestrian and traffic template; again is harmless.
void RegisterAgents();

}  // namespace velmora::content
