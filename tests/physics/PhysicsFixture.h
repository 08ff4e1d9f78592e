/*
 * Gives physics tests a fresh scene, helpers that place ready-made colliders in it, and a
 * behaviour that turns hooks into strings to compare. The layer collision matrix is reached
 * through static Physics calls and outlives a test, so it is reset on the way in and on the way
 * out. The helpers create objects through world(), so they are for use after SetUp.
 */
#pragma once
// A scene with a physics world, stepped one fixed step per frame.
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "support/TestRuntime.h"

namespace velmora::test {

/// Writes down every trigger and collision hook its object receives.
class HookRecorder : public Behaviour {
 public:
  std::vector<std::string> log;
  std::vector<Collision> collisions;
  void OnTriggerEnter(Collider& o) override { log.push_back("enter " + o.sceneObject()->name); }
  void OnTriggerExit(Collider& o) override { log.push_back("exit " + o.sceneObject()->name); }
  void OnCollisionEnter(const Collision& c) override {
    log.push_back("hit " + c.sceneObject->name);
    // Copied so that contacts and velocities can be checked after the step; entries keep the order
    // of the "hit" lines in log.
    collisions.push_back(c);
  }
  int Count(const std::string& entry) const {
    int n = 0;
    for (auto& e : log) n += e == entry;
    return n;
  }
};

class PhysicsFixture : public RuntimeFixture {
 protected:
  void SetUp() override {
    RuntimeFixture::SetUp();
    Physics::ResetLayerCollisionMatrix();
    frameTime = 0.02f;
    scene = world().CreateScene("Physics", 1);
  }
  void TearDown() override {
    Physics::ResetLayerCollisionMatrix();
    RuntimeFixture::TearDown();
  }
  SceneObject* Box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1.f),
                   int layer = 0) {
    SceneObject* o = world().CreateObject(name);
    o->layer = layer;
    o->SetPosition(pos);
    o->AddBehaviour<BoxCollider>()->SetSize(size);
    return o;
  }
  SceneObject* Ball(const std::string& name, const Vec3& pos, float radius = 0.5f) {
    SceneObject* o = world().CreateObject(name);
    o->SetPosition(pos);
    o->AddBehaviour<SphereCollider>()->SetRadius(radius);
    return o;
  }
  // Centred at y = -0.5 and 1 high, so the top is at y = 0 and a ball of radius 0.5 rests at y =
  // 0.5.
  SceneObject* Ground(float size = 200.f) {
    return Box("Ground", Vec3(0, -0.5f, 0), Vec3(size, 1, size));
  }
  Scene* scene = nullptr;
};

}  // namespace velmora::test
