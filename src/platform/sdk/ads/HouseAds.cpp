// The desktop ads SDK: house ads. Loads are timed on one worker thread and answered on the main
// thread; the ads themselves are screens drawn over everything (HouseAdView.cpp).
#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <random>
#include <thread>

#include "platform/app/Application.h"
#include "platform/app/Settings.h"
#include "platform/json/SafeJson.h"
#include "platform/object/Log.h"
#include "platform/object/World.h"
#include "platform/sdk/ads/Ads.h"
#include "platform/sdk/ads/HouseAdView.h"

namespace velmora {

// The names also end up in the canvas names made by HouseAdView::Create, such as
// "HouseAd-rewarded". A value outside the enum gives "?".
const char* AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::AppOpen: return "app-open";
  }
  return "?";
}

AdsConfig AdsConfig::FromSettings() {
  AdsConfig c;
  const nlohmann::json& all = Settings::All();
  auto it = all.find("ads");
  // No "ads" block is a normal case and gives the defaults without a log line.
  if (it == all.end()) return c;
  if (!it->is_object()) {
    Log::Error("-- -- -- Ads= settings: 'ads' is not an object; using the defaults");
    return c;
  }
  JsonFieldReader f(*it, "Settings 'ads'");
  f.Double("initDelaySeconds", c.initDelaySeconds, 0.0, 60.0);
  f.Double("fillRate", c.fillRate, 0.0, 1.0);
  f.Double("loadLatencySeconds", c.loadLatencySeconds, 0.0, 60.0);
  f.Bool("failToShow", c.failToShow);
  f.Double("rewardedSeconds", c.rewardedSeconds, 0.5, 120.0);
  f.Double("interstitialCloseSeconds", c.interstitialCloseSeconds, 0.0, 60.0);
  f.Double("appOpenCloseSeconds", c.appOpenCloseSeconds, 0.0, 60.0);
  f.String("houseAdTitle", c.houseAdTitle, 80);
  f.String("houseAdText", c.houseAdText, 200);
  // Read through an int, so the range is 0 to INT_MAX; c.seed changes only when the reader reports
  // a value.
  int seed = 0;
  if (f.Int("seed", seed, 0, INT_MAX)) c.seed = unsigned(seed);
  if (auto ids = it->find("testDeviceIds"); ids != it->end()) {
    if (ids->is_array()) {
      // Entries that are not strings, or are longer than 128 bytes, are left out without a log
      // line; the rest of the list still counts.
      for (const auto& id : *ids)
        if (id.is_string() && id.get_ref<const std::string&>().size() <= 128)
          c.testDeviceIds.push_back(id.get<std::string>());
    } else {
      Log::Error("Settings 'ads': key 'testDeviceIds' is not a list of strings; ignored");
    }
  }
  return c;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

/// One thread that runs jobs at their time; jobs left at Stop are dropped.
class Worker {
 public:
  // The thread starts with the first job, and again with the first job after a Stop, since a
  // joined thread is no longer joinable. Jobs run on that thread, so a job must post to the main
  // thread for anything that belongs there.
  void Schedule(double seconds, std::function<void()> job) {
    std::lock_guard<std::mutex> lock(m_);
    if (!thread_.joinable()) {
      stop_ = false;
      thread_ = std::thread([this] { Run(); });
    }
    const auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(seconds));
    jobs_.push({due, seq_++, std::move(job)});
    // Wakes Run even if it is already waiting for a later job, so that a new job due sooner is not
    // held up.
    cv_.notify_one();
  }
  // Lets a job that is already running finish, then drops the rest. It must not be called from a
  // job, as the thread cannot join itself.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
      cv_.notify_one();
    }
    // Joined without holding the lock: Run needs the mutex to see stop_ and leave, so holding it
    // here would deadlock.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(m_);
    jobs_ = {};
  }
  ~Worker() { Stop(); }

 private:
  struct Job {
    SteadyClock::time_point due;
    uint64_t seq;
    std::function<void()> fn;
    // With std::greater the queue puts the earliest job on top. Jobs due at the same instant run
    // in the order they were scheduled, by seq.
    bool operator>(const Job& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
      if (jobs_.empty()) {
        cv_.wait(lock);
        continue;
      }
      const auto due = jobs_.top().due;
      // Loops back after each wait instead of running the job: the wake may be spurious, come from
      // Stop, or mean that an earlier job is now on top.
      if (SteadyClock::now() < due) {
        cv_.wait_until(lock, due);
        continue;
      }
      auto fn = jobs_.top().fn;
      jobs_.pop();
      // The job runs unlocked, so it may call Schedule itself and does not block the main thread
      // from doing so.
      lock.unlock();
      fn();
      lock.lock();
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::priority_queue<Job, std::vector<Job>, std::greater<Job>> jobs_;
  std::thread thread_;
  bool stop_ = false;
  uint64_t seq_ = 0;
};

// Everything the SDK keeps between calls. The initialized flag is shared with the jobs that set it
// on the worker thread, hence atomic and held by pointer. The ads are weak references: the caller,
// or the view of an ad on screen, owns them.
struct SdkState {
  bool configured = false;
  AdsConfig config;
  RequestConfiguration request;
  bool initStarted = false;
  std::shared_ptr<std::atomic<bool>> initialized = std::make_shared<std::atomic<bool>>(false);
  std::mt19937 rng;
  Worker worker;
  std::vector<std::weak_ptr<Ad>> ads;
};

SdkState& State() {
  static SdkState s;
  return s;
}

// Settings are read at the first use and then kept until Configure replaces them or Shutdown
// forgets them. Seeding happens here too, so a fixed seed gives the same series of fill draws
// after each fresh start.
const AdsConfig& EnsureConfig() {
  SdkState& s = State();
  if (!s.configured) {
    s.config = AdsConfig::FromSettings();
    s.rng.seed(s.config.seed ? s.config.seed : std::random_device{}());
    s.configured = true;
  }
  return s.config;
}

// Events the caller has not set are skipped.
template <class F, class... A>
void Raise(const F& handler, A&&... args) {
  F copy = handler;  // the handler may replace or destroy this ad
  if (copy) copy(std::forward<A>(args)...);
}

// An ad goes from Load to loaded_, then through PutOnScreen to showing_, and back to neither when
// its view closes; destroyed_ is final. It must be owned by a shared_ptr, as CreateAd makes it,
// because loads and views take references to it from itself.
class HouseAd : public Ad, public std::enable_shared_from_this<HouseAd> {
 public:
  HouseAd(AdFormat format, std::string id, BannerPosition position)
      : format_(format), id_(std::move(id)), position_(position) {}
  // An ad on screen is kept alive by its view until closed, so this never takes one down.
  ~HouseAd() override = default;

  AdFormat format() const override { return format_; }
  const std::string& adUnitId() const override { return id_; }
  bool IsLoaded() const override { return loaded_; }
  bool IsShowing() const override { return showing_; }

  void Load() override {
    if (destroyed_) return;
    const AdsConfig& c = EnsureConfig();
    std::uniform_real_distribution<double> draw(0.0, 1.0);
    // Decided when the load is asked for, so the generator is used only by the calling thread.
    // With a rate of 0.25 a draw of 0.1 fills and 0.3 does not; at 0 nothing fills, as draws start
    // at 0; at 1 no draw is used up.
    const bool filled = c.fillRate >= 1.0 || draw(State().rng) < c.fillRate;
    // Only the latest load is answered: if Load is called twice before an answer, ticket 1 no
    // longer matches in FinishLoad and is dropped.
    const uint64_t ticket = ++loadTicket_;
    std::weak_ptr<HouseAd> self = weak_from_this();
    // The worker only does the waiting. It carries a weak reference that is locked on the main
    // thread, so a pending load neither keeps the ad alive nor touches it from the worker.
    State().worker.Schedule(c.loadLatencySeconds, [self, ticket, filled] {
      MainThread::Post([self, ticket, filled] {
        if (auto ad = self.lock()) ad->FinishLoad(ticket, filled);
      });
    });
  }

  void Show() override {
    if (destroyed_) return;
    if (!loaded_ || showing_) {
      Raise(events.failedToShow, AdError{1, loaded_ ? "The ad is already showing." : "The ad is not ready."});
      return;
    }
    if (EnsureConfig().failToShow) {
      // A failed show uses the ad up just like a real one, so it has to be loaded again.
      loaded_ = false;
      Raise(events.failedToShow, AdError{2, "The ad could not be presented (failToShow is set)."});
      return;
    }
    PutOnScreen();
  }

  void Destroy() override {
    // Set first and never cleared: a load still under way finds it in FinishLoad and raises
    // nothing.
    destroyed_ = true;
    loaded_ = false;
    TakeDown();
  }

  void FinishLoad(uint64_t ticket, bool filled) {
    if (destroyed_ || ticket != loadTicket_) return;
    // Holds the ad through the handlers, which may let go of the caller's last reference.
    auto keep = shared_from_this();
    if (!filled) {
      Raise(events.failedToLoad, AdError{3, "No fill."});
      return;
    }
    loaded_ = true;
    // The handler may itself show or destroy the ad, so the flags are read again before a banner
    // is put up.
    Raise(events.loaded);
    // A banner shows itself once it has loaded.
    if (format_ == AdFormat::Banner && !destroyed_ && !showing_) PutOnScreen();
  }

  // From the view.
  void ViewClosed() {
    // Already false when Destroy took the ad down, so no closed event follows a Destroy.
    if (!showing_) return;
    // Cleared before the event, so the handler sees the ad as off screen and may load it again.
    showing_ = false;
    view_ = nullptr;
    auto keep = shared_from_this();
    Raise(events.closed);
  }
  void ViewEarned() {
    auto keep = shared_from_this();
    // The reward is AdReward's default, 1 of "coins". It comes while the ad is still up, so before
    // closed.
    Raise(events.earnedReward, AdReward{});
  }

 private:
  void PutOnScreen() {
    const AdsConfig& c = EnsureConfig();
    // Without a world there is nothing to hold the canvas; the loaded ad is used up all the same.
    if (!World::Current()) {
      loaded_ = false;
      Raise(events.failedToShow, AdError{4, "There is no screen to show the ad on."});
      return;
    }
    loaded_ = false;  // each ad is shown once
    showing_ = true;
    auto self = std::static_pointer_cast<HouseAd>(shared_from_this());
    HouseAdView::Def def;
    def.format = format_;
    def.bannerAtBottom = position_ == BannerPosition::Bottom;
    def.rewardedSeconds = float(c.rewardedSeconds);
    def.title = c.houseAdTitle;
    def.body = c.houseAdText;
    // Banners and rewarded ads get 0: a banner has no close button, and a rewarded ad shows its
    // own from the start.
    def.closeAfterSeconds =
        float(format_ == AdFormat::Interstitial ? c.interstitialCloseSeconds
                                               : format_ == AdFormat::AppOpen ? c.appOpenCloseSeconds : 0.0);
    // The view holds its ad: a caller that moves on to a new ad of the kind does not take the
    // one being watched off screen.
    def.onClose = [self] { self->ViewClosed(); };
    def.onEarned = [self] { self->ViewEarned(); };
    // Stored before the events go out, so a handler that calls Destroy finds the view to take
    // down.
    view_ = HouseAdView::Create(def);
    auto keep = shared_from_this();
    Raise(events.opening);
    Raise(events.impression);
  }
  // Destroys the view directly instead of through OnPress_Close, so onClose does not run and no
  // event is raised.
  void TakeDown() {
    showing_ = false;
    if (World::Current())
      if (SceneObject* v = view_.Get()) ::velmora::Destroy(v);
    view_ = nullptr;
  }

  AdFormat format_;
  std::string id_;
  BannerPosition position_;
  bool loaded_ = false;
  bool showing_ = false;
  bool destroyed_ = false;
  uint64_t loadTicket_ = 0;
  Ref<SceneObject> view_;
};

}  // namespace

void MobileAds::Configure(const AdsConfig& config) {
  SdkState& s = State();
  s.config = config;
  s.rng.seed(config.seed ? config.seed : std::random_device{}());
  // Keeps EnsureConfig from reading the settings over this configuration; that lasts until
  // Shutdown.
  s.configured = true;
}

const AdsConfig& MobileAds::Config() { return EnsureConfig(); }

void MobileAds::SetRequestConfiguration(const RequestConfiguration& config) { State().request = config; }
const RequestConfiguration& MobileAds::GetRequestConfiguration() { return State().request; }

void MobileAds::Initialize(std::function<void()> done) {
  SdkState& s = State();
  const AdsConfig& c = EnsureConfig();
  if (s.initStarted) {
    // A second call completes at once if the first did; otherwise it waits with the first.
    auto flag = s.initialized;
    // A call made while the first is pending waits a full delay of its own: with 0.5 s, calls at 0
    // and 0.2 s complete at 0.5 and 0.7 s.
    s.worker.Schedule(*flag ? 0.0 : c.initDelaySeconds, [done, flag] {
      *flag = true;
      if (done) done();
    });
    return;
  }
  s.initStarted = true;
  auto flag = s.initialized;
  // The flag is set before done runs, so IsInitialized is already true inside the callback.
  s.worker.Schedule(c.initDelaySeconds, [done, flag] {
    *flag = true;
    if (done) done();
  });
}

bool MobileAds::IsInitialized() { return *State().initialized; }

std::shared_ptr<Ad> MobileAds::CreateAd(AdFormat format, const std::string& adUnitId, BannerPosition position) {
  auto ad = std::make_shared<HouseAd>(format, adUnitId, position);
  auto& ads = State().ads;
  // Drops the entries of ads that are gone, so the list does not grow with each new ad.
  ads.erase(std::remove_if(ads.begin(), ads.end(), [](const std::weak_ptr<Ad>& a) { return a.expired(); }),
            ads.end());
  ads.push_back(ad);
  return ad;
}

int MobileAds::ShowingCount() {
  int n = 0;
  // An ad its caller has let go of still counts while on screen, because its view holds it.
  for (const auto& w : State().ads)
    if (auto a = w.lock(); a && a->IsShowing()) ++n;
  return n;
}

bool MobileAds::FullScreenShowing() {
  for (const auto& w : State().ads)
    if (auto a = w.lock(); a && a->IsShowing() && a->format() != AdFormat::Banner) return true;
  return false;
}

void MobileAds::Shutdown() {
  SdkState& s = State();
  // The worker goes first, so no job can post another load answer while the ads are taken down.
  // Answers already posted find their ad destroyed or gone.
  s.worker.Stop();
  for (const auto& w : s.ads)
    if (auto a = w.lock()) a->Destroy();
  s.ads.clear();
  s.initStarted = false;
  // A new flag rather than a reset one, so the next Initialize starts from false and shares
  // nothing with earlier jobs.
  s.initialized = std::make_shared<std::atomic<bool>>(false);
  s.configured = false;
  s.request = {};
}

}  // namespace velmora
