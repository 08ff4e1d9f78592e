/*
 * Puts a static facade in front of one replaceable SDK object. Both Add calls validate the name
 * first, then either pass the event to the SDK or, until Initialize has run, store it in a bounded
 * list that Initialize replays in arrival order. The SDK pointer, the initialized flag and that
 * list live in one function-local state object that takes no lock, so callers have to stay on one
 * thread.
 */
#include "platform/sdk/analytics/Analytics.h"

#include <vector>

#include "platform/app/Application.h"
#include "platform/object/Log.h"
#include "platform/sdk/analytics/QueueAnalytics.h"

namespace velmora {
namespace {

// When design is true the status carries no meaning: the replay passes on the name alone.
struct Early {
  bool design = false;
  ProgressionStatus status = ProgressionStatus::Start;
  std::string name;
};
// Events sent before start-up wait here; enough for the first screens, bounded all the same.
constexpr size_t kMaxEarly = 256;

struct FacadeState {
  std::unique_ptr<AnalyticsSdk> sdk;
  bool initialized = false;
  std::vector<Early> early;
  bool earlyOverflowLogged = false;
  ~FacadeState() {
    // Static destruction: the SDK's worker must end before anything it posts to does.
    if (sdk) sdk->Shutdown();
  }
};
FacadeState& F() {
  static FacadeState state;
  return state;
}

// Makes a rejected name fit for one log line: bytes outside 0x20 to 0x7e become '?', and a
// 100-byte name ends up as 80 characters plus "...".
std::string Printable(std::string_view name) {
  std::string out;
  for (unsigned char c : name.substr(0, 80)) out += (c >= 0x20 && c < 0x7f) ? char(c) : '?';
  if (name.size() > 80) out += "...";
  return out;
}

bool Accept(std::string_view name, const char* kind) {
  if (Analytics::IsValidEventName(name)) return true;
  Log::Error("Analytics: dropped ", kind, " event with an invalid name \"", Printable(name),
             "\" (", name.size(), " bytes; 1 to ", Analytics::kMaxNameLength,
             " printable characters)");
  return false;
}

void Hold(Early e) {
  auto& f = F();
  if (f.early.size() >= kMaxEarly) {
    if (!f.earlyOverflowLogged)
      Log::Warning("Analytics: more than ", kMaxEarly, " events before start-up; the oldest are dropped");
    f.earlyOverflowLogged = true;
    // Dropping the front keeps arrival order: the 257th event pushes out the first and the size
    // stays at 256. The warning appears once, until Shutdown clears its flag.
    f.early.erase(f.early.begin());
  }
  f.early.push_back(std::move(e));
}

}  // namespace

const char* ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  return "unknown";
}

void AnalyticsSdk::RequestTrackingAuthorization(TrackingAuthorizationListener& listener) {
  // Desktop platforms never ask: answer at once, so no pointer to the listener is kept.
  listener.GameAnalyticsATTListenerNotDetermined();
}

bool Analytics::IsValidEventName(std::string_view name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c >= 0x7f) return false;
  return true;
}

void Analytics::SetSdk(std::unique_ptr<AnalyticsSdk> sdk) {
  auto& f = F();
  if (f.sdk) f.sdk->Shutdown();
  f.sdk = std::move(sdk);
  // Events go back to waiting in the early list until Initialize is called for the new SDK.
  f.initialized = false;
}

AnalyticsSdk& Analytics::Sdk() {
  auto& f = F();
  if (!f.sdk) f.sdk = std::make_unique<QueueAnalytics>();
  return *f.sdk;
}

void Analytics::Initialize() {
  auto& f = F();
  if (f.initialized) return;
  AnalyticsSdk& sdk = Sdk();
  sdk.Initialize();
  f.initialized = true;
  for (const Early& e : f.early) {
    if (e.design)
      sdk.AddDesignEvent(e.name);
    else
      sdk.AddProgressionEvent(e.status, e.name);
  }
  f.early.clear();
}

bool Analytics::IsInitialized() { return F().initialized; }

void Analytics::RequestTrackingAuthorization(TrackingAuthorizationListener& listener) {
  Sdk().RequestTrackingAuthorization(listener);
}

bool Analytics::AddProgressionEvent(ProgressionStatus status, std::string_view name) {
  if (!Accept(name, "progression")) return false;
  auto& f = F();
  // The flag is true only while an SDK is set, because Initialize creates one and SetSdk and
  // Shutdown clear the flag. That is why the other branch uses the pointer unchecked.
  if (!f.initialized)
    Hold({false, status, std::string(name)});
  else
    f.sdk->AddProgressionEvent(status, std::string(name));
  return true;
}

bool Analytics::AddDesignEvent(std::string_view name) {
  if (!Accept(name, "design")) return false;
  auto& f = F();
  if (!f.initialized)
    Hold({true, ProgressionStatus::Start, std::string(name)});
  else
    f.sdk->AddDesignEvent(std::string(name));
  return true;
}

void Analytics::Shutdown() {
  auto& f = F();
  if (f.sdk) f.sdk->Shutdown();
  f.sdk.reset();
  f.initialized = false;
  // Events still waiting for a start-up are discarded here, not sent.
  f.early.clear();
  f.earlyOverflowLogged = false;
}

}  // namespace velmora
