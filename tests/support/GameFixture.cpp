/*
 * Boots the whole game on the base fixture's runtime with a fake clock and simulated input, and
 * lets a test end one run and start another over the same data folder. The profile helpers work on
 * the file in that folder and not on the live DB, so a test can check or plant a stored profile.
 */
#include "support/GameFixture.h"

#include "content/Content.h"
#include "core/ProfileFile.h"
#include "core/ProfileSerializer.h"
#include "core/Toolbox.h"
#include "platform/scene/Resources.h"

namespace velmora::test {

void GameFixture::SetUp() {
  RuntimeFixture::SetUp();
  DateTime start;
  start.year = 2026;
  start.month = 6;
  start.day = 15;
  start.hour = 10;
  start.dayOfWeek = 1;
  clock = std::make_unique<FakeClock>(start);
  input = std::make_unique<InputSimulator>(*runtime);
  content::RegisterAll();
  if (bootOnSetUp) Boot();
}

void GameFixture::TearDown() {
  if (runtime) runtime->NotifyQuit();
  // The simulator was built on this runtime, so it goes before it.
  input.reset();
  runtime.reset();
  clock.reset();
  RuntimeFixture::TearDown();
}

void GameFixture::Boot() {
  runtime->Boot(0);
}

void GameFixture::Restart() {
  runtime->NotifyQuit();
  Relaunch();
}

void GameFixture::Relaunch() {
  if (DB* d = Toolbox::DB()) d->WaitForFlush();
  RuntimeOptions o = runtime->options();
  input.reset();
  // Reset first: plain assignment would build the new runtime while the old one still lived.
  runtime.reset();
  runtime = MakeRuntime(o);
  input = std::make_unique<InputSimulator>(*runtime);
  Boot();
}

DB& GameFixture::db() {
  DB* d = Toolbox::DB();
  if (!d) throw std::runtime_error("the bootstrap scene has no profile storage");
  return *d;
}

std::string GameFixture::ProfilePath() const {
  return dataDir->path() + "/file";
}

bool GameFixture::ReadStoredProfile(Prefs& out, std::string* error) const {
  if (DB* d = Toolbox::DB()) d->WaitForFlush();
  std::vector<uint8_t> bytes;
  std::string why;
  // The && stops at the first failure, so why tells whether reading or decoding failed.
  const bool ok = profile::ReadAll(ProfilePath(), bytes, profile::kMaxFileBytes, why) &&
                  profile::Deserialize(bytes.data(), bytes.size(), out, why);
  if (error) *error = why;
  return ok;
}

void GameFixture::WriteStoredProfile(const Prefs& p) const {
  std::string error;
  if (!profile::WriteAtomic(ProfilePath(), profile::Serialize(p), error))
    throw std::runtime_error(error);
}

Prefs GameFixture::DefaultProfile() {
  auto p = Resources::Load<Prefs>("DefaultProfile");
  return p ? *p : Prefs{};
}

}  // namespace velmora::test
