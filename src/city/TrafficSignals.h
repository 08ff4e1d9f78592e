#pragma once
// The signal cycle of the city's junctions and the right of way between cars. Each junction
// runs the same cycle from its own offset: the north-south approaches green, all red while the
// junction clears, the east-west approaches green, all red again. The all-red gap is what keeps
// two crossing streams from meeting inside a junction. On green a car enters only when its way
// out has room, and a left turn gives way to the oncoming cars, waiting short of its stop line,
// not in the crossing; and a car goes on past
// cars it need not stop for (oncoming ones, ones waiting at another approach), so no two cars
// stand for each other for good.

#include "platform/object/Math.h"

namespace velmora {

class Pedestrian;
class Waypoint;

struct TrafficSignals {
  static constexpr float kGreen = 9.f;
  static constexpr float kAllRed = 3.f;
  static constexpr float kCycle = 2.f * (kGreen + kAllRed);

  /// Whether approach group 0 (north-south) or 1 (east-west) may enter at time t.
  static bool IsGreen(int group, float offset, float t);
  /// Approach group of a travel direction on the ground plane.
  static int GroupOf(float dirX, float dirZ);
  /// Whether a car goes on past another car ahead of it (headings on the ground plane): one
  /// coming the other way keeps to its own lanes, and one across its way that stands waiting
  /// for a junction it has not entered (otherWaits) stands behind that junction's stop line,
  /// off every way through a junction. Stopping for either would hold both up for good.
  static bool PassesBy(const Vec3& heading, const Vec3& otherHeading, bool otherWaits);
  /// Whether a car heading for a node that asks it to give way (WaypointRules::giveWayRadius) must
  /// wait: another car of its pool is on the stretch it gives way to, driving or standing,
  /// unless it stands at its own stop line (an oncoming car waiting to turn left too turns
  /// clear of this one).
  static bool GivesWay(const Pedestrian& car, const Waypoint& at);
  /// Whether the way out of a junction entry has room for the car: no car of its pool stands
  /// in the first car lengths past the node after the entry (where the junction is left). A
  /// car that went in without room would stand in the crossing, in the cross stream's way.
  static bool ExitHasRoom(const Pedestrian& car, const Waypoint& entry);
  /// Whether a car heading for a node where it changes lanes (WaypointRules::laneJoinWithin) must
  /// hold: a car in the lane it joins is ahead of it, alongside (centres within kJoinBeside)
  /// or standing within kJoinAhead, or one stands that near straight ahead of it (where its
  /// rays, turned for the change, pass by). The car further along the lane goes first: one behind
  /// lets this one in (LetsIn), so two cars never hold for each other. A changing car cannot
  /// see the car beside it with its rays.
  static bool JoinWaits(const Pedestrian& car, const Waypoint& at);
  /// Whether a car in a lane that another chain changes into (Waypoint::letsIn) must hold
  /// for a car changing in just ahead of it (centres within kJoinBeside), which its rays do
  /// not find until that one is half across.
  static bool LetsIn(const Pedestrian& car);
  static constexpr float kJoinAhead = 6.5f, kJoinBeside = 5.f;
  /// A car this near the middle of a lane, sideways, is in it.
  static constexpr float kJoinHalfWidth = 1.8f;
  /// Offset of the cycle of the junction with this index (the layout's junctions in order), so
  /// neighbouring junctions do not all turn at once.
  static float OffsetOf(int junction);

  /// What a lamp facing an approach shows. Amber is the start of that approach's red: the cars
  /// already hold for it (IsGreen is false), so the lamps never promise more than the cars get.
  enum class Aspect { Red, Amber, Green };
  static constexpr float kAmber = 2.f;
  /// Metres past a junction's way out a standing car leaves no room to go in.
  static constexpr float kExitRoom = 9.f;
  static Aspect AspectOf(int group, float offset, float t);
};

}  // namespace velmora
