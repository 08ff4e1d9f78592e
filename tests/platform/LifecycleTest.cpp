/*
 * Pins down when and in which order behaviours receive their hooks, from creation through
 * activation, frames and pausing to destruction. Recorder behaviours write "id:hook" into a
 * journal owned by the fixture, and tests compare the whole journal where order matters or count
 * entries where only the number does. Many tests clear the journal after their setup, so that
 * creation hooks do not mix with what is checked. Later tests cover named messages and the lookup
 * of behaviours and objects, where inactive objects are left out unless asked for.
 */
#include <gtest/gtest.h>

#include "platform/scene/Resources.h"
#include "platform/scene/SceneManager.h"
#include "support/TestRuntime.h"

namespace velmora {
namespace {

// Records every hook it sees into the fixture's journal.
struct Recorder : Behaviour {
  // Keeps a plain pointer to a journal it does not own. Both fields are set in the constructor
  // because Awake may run before AddBehaviour returns, too early for the caller to fill them in.
  Recorder(std::vector<std::string>* j, std::string i) : journal(j), id(std::move(i)) {}
  std::vector<std::string>* journal;
  std::string id;
  void Note(const char* hook) { journal->push_back(id + ":" + hook); }
  void Awake() override { Note("awake"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void Update() override { Note("update"); }
  void LateUpdate() override { Note("late"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
};

class LifecycleTest : public test::RuntimeFixture {
 protected:
  Recorder* Add(SceneObject* o, const std::string& id) {
    // Outside a template build, creation hooks run inside AddBehaviour: pass fields in.
    return o->AddBehaviour<Recorder>(&journal, id);
  }
  int CountOf(const std::string& entry) const {
    return int(std::count(journal.begin(), journal.end(), entry));
  }
  std::vector<std::string> journal;  // outlives the objects: teardown raises their hooks
};

using Journal = std::vector<std::string>;

TEST_F(LifecycleTest, TemplateCreationHooksRunBeforeAnyStartAndStartBeforeUpdate) {
  Resources::RegisterTemplate("Test/Pair", [&](SceneObject& root) {
    Add(&root, "a");
    Add(root.CreateChild("child"), "b");
  });
  Resources::LoadTemplate("Test/Pair")->Instantiate();
  // Awake and enable come as a pair for each behaviour, parent before child. Start is absent until
  // a frame runs.
  EXPECT_EQ(journal, (Journal{"a:awake", "a:enable", "b:awake", "b:enable"}));
  Frames(1);
  EXPECT_EQ(journal, (Journal{"a:awake", "a:enable", "b:awake", "b:enable", "a:start", "b:start",
                              "a:update", "b:update", "a:late", "b:late"}));
}

TEST_F(LifecycleTest, LoadedSceneRunsEveryCreationHookBeforeAnyStart) {
  // Each object is made in its own build step, so a loader that started behaviours step by step
  // would let "0:start" come before "2:awake".
  SceneManager::Register(7, "Seven", [this](SceneBuild& build) {
    for (int i = 0; i < 3; ++i)
      build.Step([this, i](Scene& s) { Add(s.CreateObject("o" + std::to_string(i)), std::to_string(i)); });
  });
  runtime->scenes().LoadSceneAsync(7);
  // The load takes an unstated number of frames, so this waits for the last start, for at most 1
  // s.
  ASSERT_TRUE(RunUntil([&] { return CountOf("2:start") == 1; }, 1.f));
  long lastAwake = -1, firstStart = -1;
  for (long i = 0; i < long(journal.size()); ++i) {
    if (journal[size_t(i)].ends_with(":awake")) lastAwake = i;
    if (journal[size_t(i)].ends_with(":start") && firstStart < 0) firstStart = i;
  }
  EXPECT_EQ(CountOf("0:awake") + CountOf("1:awake") + CountOf("2:awake"), 3);
  // It is enough that the latest awake comes before the earliest start; the order within each
  // group is left open here.
  EXPECT_LT(lastAwake, firstStart);
  // The registered builder captures this fixture, so it must not stay in the static registry after
  // the test.
  SceneManager::ClearRegistry();
}

TEST_F(LifecycleTest, ActivationPropagatesWithExactHookCounts) {
  SceneObject* root = CreateObject("root");
  SceneObject* mid = root->CreateChild("mid");
  SceneObject* leaf = mid->CreateChild("leaf");
  Add(root, "r");
  Add(mid, "m");
  Add(leaf, "l");
  journal.clear();

  root->SetActive(false);
  EXPECT_EQ(journal, (Journal{"r:disable", "m:disable", "l:disable"}));
  journal.clear();

  mid->SetActive(false);  // under an inactive parent: nothing changes in the hierarchy
  leaf->SetActive(false);
  EXPECT_TRUE(journal.empty());
  // Only the root wakes: mid was switched off by itself in the meantime, and that keeps leaf
  // inactive as well.
  root->SetActive(true);
  EXPECT_EQ(journal, (Journal{"r:enable"}));
  EXPECT_FALSE(leaf->activeInHierarchy());
  journal.clear();

  // Leaf does not follow, because its own flag is still off.
  mid->SetActive(true);
  EXPECT_EQ(journal, (Journal{"m:enable"}));
  leaf->SetActive(true);
  EXPECT_EQ(journal, (Journal{"m:enable", "l:enable"}));
  root->SetActive(true);  // no change, no hooks
  EXPECT_EQ(journal.size(), 2u);
}

TEST_F(LifecycleTest, AwakeWaitsForFirstActivationAndDisabledBehaviourGetsNoFrames) {
  SceneObject* o = CreateObject("o");
  o->SetActive(false);
  Recorder* r = Add(o, "x");
  EXPECT_TRUE(journal.empty());
  o->SetActive(true);
  EXPECT_EQ(journal, (Journal{"x:awake", "x:enable"}));
  // Disabled before its first frame, so Start is still owed. It is not lost: on enabling, Start
  // and Update both run in the next frame.
  r->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(CountOf("x:start"), 0);
  EXPECT_EQ(CountOf("x:update"), 0);
  r->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(CountOf("x:start"), 1);
  EXPECT_EQ(CountOf("x:update"), 1);
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameThenRefsReadAbsent) {
  SceneObject* o = CreateObject("doomed");
  Recorder* r = Add(o, "d");
  Add(o->CreateChild("kid"), "k");
  Ref<SceneObject> ref(o);
  // One reference to the object and one to its behaviour: destroying the object must clear both.
  Ref<Recorder> bref(r);
  Frames(1);
  journal.clear();

  // Only marks the object. It still takes part in the coming frame and goes at the end of it.
  Destroy(o);
  EXPECT_TRUE(ref);  // still there until the frame ends
  Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(bref);
  EXPECT_EQ(ref.Get(), nullptr);
  // This frame's hooks ran, then deactivation and destruction, parent first.
  EXPECT_EQ(journal, (Journal{"d:update", "k:update", "d:late", "k:late", "d:disable", "k:disable",
                              "d:destroy", "k:destroy"}));
}

TEST_F(LifecycleTest, DelayedDestroyWaitsScaledTime) {
  SceneObject* o = CreateObject("later");
  Ref<SceneObject> ref(o);
  Destroy(o, 0.5f);
  // 20 frames of 0.02 s make 0.4 s, short of the 0.5 s delay; six more bring it to 0.52 s.
  Frames(20, 0.02f);  // 0.4 s
  EXPECT_TRUE(ref);
  Frames(6, 0.02f);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DestroyingABehaviourLeavesItsObject) {
  SceneObject* o = CreateObject("o");
  Recorder* a = Add(o, "a");
  Add(o, "b");
  Frames(1);
  journal.clear();
  Destroy(a);
  Frames(1);
  EXPECT_EQ(o->behaviours().size(), 1u);
  EXPECT_EQ(CountOf("a:destroy"), 1);
  EXPECT_EQ(CountOf("b:destroy"), 0);
  // The lookup now finds the second recorder, so the destroyed one has really left the list.
  EXPECT_EQ(o->GetBehaviour<Recorder>()->id, "b");
}

TEST_F(LifecycleTest, FrameHooksRunInCreationOrder) {
  for (int i = 0; i < 4; ++i) Add(CreateObject("o"), std::to_string(i));
  Frames(1);
  journal.clear();
  Frames(1);
  // All updates run before the first late update, so a late hook can rely on every object having
  // moved.
  EXPECT_EQ(journal, (Journal{"0:update", "1:update", "2:update", "3:update", "0:late", "1:late",
                              "2:late", "3:late"}));
}

// A recorder that can pause and rest its own hooks.
struct Sleeper : Recorder {
  using Recorder::Recorder;
  using Behaviour::kLateUpdate;
  using Behaviour::kUpdate;
  using Behaviour::PauseHooks;
  using Behaviour::RestHooks;
};

TEST_F(LifecycleTest, PausedHookIsSkippedUntilResumedAndStaysPausedOverReactivation) {
  SceneObject* o = CreateObject("o");
  auto* s = o->AddBehaviour<Sleeper>(&journal, "s");
  Add(CreateObject("after"), "n");  // a neighbour in the lists keeps its frames
  Frames(1);
  // Pauses just the late hook; update goes on, and so do both hooks of the neighbour.
  s->PauseHooks(Sleeper::kLateUpdate, true);
  journal.clear();
  Frames(1);
  EXPECT_EQ(journal, (Journal{"s:update", "n:update", "n:late"}));
  // Switching the object off and on makes it rejoin the hook lists, which must not bring back a
  // paused hook.
  o->SetActive(false);
  o->SetActive(true);
  journal.clear();
  Frames(1);
  EXPECT_EQ(CountOf("s:late"), 0);
  EXPECT_EQ(CountOf("s:update"), 1);
  s->PauseHooks(Sleeper::kLateUpdate, false);
  journal.clear();
  Frames(1);
  // After the resume "s" is again ahead of "n": creation order survives both pausing and
  // reactivation.
  EXPECT_EQ(journal, (Journal{"s:update", "n:update", "s:late", "n:late"}));
}

TEST_F(LifecycleTest, RestedHookWakesAfterItsTimeAndAnEarlyResumeCancelsTheWake) {
  auto* s = CreateObject("o")->AddBehaviour<Sleeper>(&journal, "s");
  Frames(1, 0.02f);
  // 0.09 s falls between the fourth frame at 0.08 s and the fifth at 0.10 s, so the hook has to
  // return in the fifth and not earlier.
  s->RestHooks(Sleeper::kUpdate, 0.09f);
  journal.clear();
  Frames(4, 0.02f);  // 0.08 s: still resting; the late hook is not part of the rest
  EXPECT_EQ(CountOf("s:update"), 0);
  EXPECT_EQ(CountOf("s:late"), 4);
  Frames(1, 0.02f);
  EXPECT_EQ(CountOf("s:update"), 1);
  // Resumed early, then paused for good: the first rest's wake-up must not resume it.
  s->RestHooks(Sleeper::kUpdate, 0.05f);
  s->PauseHooks(Sleeper::kUpdate, false);
  s->PauseHooks(Sleeper::kUpdate, true);
  journal.clear();
  // 0.2 s is well past the 0.05 s rest, so a wake-up still pending would show as an update.
  Frames(10, 0.02f);
  EXPECT_EQ(CountOf("s:update"), 0);
  // Destroyed while resting: its wake-up finds nothing.
  s->RestHooks(Sleeper::kUpdate, 0.05f);
  Destroy(s->sceneObject());
  Frames(10, 0.02f);
}

struct Messenger : Behaviour {
  float received = 0.f;
  int pings = 0;
  void Awake() override {
    // any_cast needs the exact type: the sender must pass a float such as 100.f, since an int or
    // double would throw.
    RegisterMessage("ApplyDamage", [this](const std::any& a) { received += std::any_cast<float>(a); });
    RegisterMessage("Ping", [this] { ++pings; });
  }
};

TEST_F(LifecycleTest, NamedMessagesReachRegisteredReceiversOnly) {
  SceneObject* o = CreateObject("o");
  auto* m = o->AddBehaviour<Messenger>();
  Add(o, "plain");  // registers nothing: ignored
  auto* child = o->CreateChild("c")->AddBehaviour<Messenger>();
  // SendMessage stays on the object itself, so the child receives no damage; BroadcastMessage
  // reaches the object and its descendants. A name nobody registered is ignored.
  o->SendMessage("ApplyDamage", 100.f);
  o->SendMessage("Unknown");
  o->BroadcastMessage("Ping");
  EXPECT_FLOAT_EQ(m->received, 100.f);
  EXPECT_FLOAT_EQ(child->received, 0.f);
  EXPECT_EQ(m->pings, 1);
  EXPECT_EQ(child->pings, 1);
}

struct Finder : Behaviour {};
// Derives from Finder so that the lookups below show a search for the base type also finding
// derived ones.
struct OtherFinder : Finder {};

TEST_F(LifecycleTest, BehaviourLookupOnObjectAncestorsDescendantsAndSceneWide) {
  SceneObject* root = CreateObject("root");
  SceneObject* mid = root->CreateChild("mid");
  SceneObject* leaf = mid->CreateChild("leaf");
  auto* top = root->AddBehaviour<Finder>();
  auto* low = leaf->AddBehaviour<OtherFinder>();
  // The search upwards begins at the object itself, so leaf finds its own behaviour before the one
  // on root. Mid has none and gets root's.
  EXPECT_EQ(leaf->GetBehaviourInParent<Finder>(), low);
  EXPECT_EQ(mid->GetBehaviourInParent<Finder>(), top);
  EXPECT_EQ(mid->GetBehaviourInChildren<OtherFinder>(), low);
  EXPECT_EQ(root->GetBehavioursInChildren<Finder>().size(), 2u);
  EXPECT_EQ(FindObjectOfType<OtherFinder>(), low);
  // Lookups skip inactive objects by default; passing true includes them.
  leaf->SetActive(false);
  EXPECT_EQ(FindObjectOfType<OtherFinder>(), nullptr);
  EXPECT_EQ(FindObjectOfType<OtherFinder>(true), low);
  EXPECT_EQ(root->GetBehavioursInChildren<Finder>().size(), 1u);
  EXPECT_EQ(root->GetBehavioursInChildren<Finder>(true).size(), 2u);
}

TEST_F(LifecycleTest, FindByNameAndTagSkipsInactiveObjects) {
  SceneObject* a = CreateObject("Player");
  a->tag = "Player";
  SceneObject* b = CreateObject("Walker");
  b->tag = "Pedestrian";
  SceneObject* c = b->CreateChild("Walker2");
  c->tag = "Pedestrian";
  EXPECT_EQ(world().Find("Player"), a);
  EXPECT_EQ(world().FindWithTag("Player"), a);
  EXPECT_EQ(world().FindObjectsWithTag("Pedestrian").size(), 2u);
  // Only the child is switched off, so its parent with the same tag is still found.
  c->SetActive(false);
  EXPECT_EQ(world().FindObjectsWithTag("Pedestrian").size(), 1u);
  EXPECT_EQ(world().Find("Walker2"), nullptr);
}

}  // namespace
}  // namespace velmora
