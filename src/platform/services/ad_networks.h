#pragma once
// The seven ad networks' client packages, simulated. The real packages live outside this
// machine; here one client core (`AdNetworkClient`) is configured by one row per network of
// the "adSandbox" setting, and a thin facade per network gives exactly the package calls the
// adapters make and the callbacks they receive.
//
//   auto* ads = engine::Services::Get<engine::AdNetworks>();
//   if (ads && ads->chartboost().HasInterstitial()) ads->chartboost().ShowInterstitial();
//
// What a row decides: whether a load fills (per ad kind), how long a load takes (seconds of the
// unscaled clock, so loads go on at time scale 0), how often a show fails, and in which order a
// rewarded view reports its reward and its close. Every draw comes from the network's own
// generator, seeded from the run's seed and apart from the game's `Random` and from the other
// networks', so the same seed gives the same decisions, one network's traffic never shifts
// another's, and ads never shift a mission's randomness.
//
// Callbacks run on the main thread from the world's frame-begin hook (`Attach`), never from
// inside the call that caused them. Every client records the calls it was asked (`calls`) so
// tests assert them; `AdNetworks::Manual` gives clients whose loads wait for the test to finish
// them (`CompleteLoad`) or whose readiness the test sets (`SetReady`).
//
// A full-screen show goes to the `AdPresenter` service (ad_presenter.h) when there is one; with
// none the view ends at once as if watched to its end.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/hooks.h"

namespace engine {

class World;
class GameObject;

enum class AdKind { Interstitial, Rewarded, Banner };
std::string_view AdKindName(AdKind kind);  // "interstitial", "rewarded", "banner"

// The order in which a rewarded view reports its reward and its close.
enum class RewardOrder {
    RewardThenClose,     // "rewardThenClose"
    CloseThenReward,     // "closeThenReward"
    RewardTwice,         // "rewardTwice": reward, reward, close
    CloseWithoutReward,  // "closeWithoutReward"
    LateReward,          // "lateReward": close, then the reward `lateRewardSeconds` later
};
std::string_view RewardOrderName(RewardOrder order);
std::optional<RewardOrder> ParseRewardOrder(std::string_view name);

// One network's row of "adSandbox".
struct AdNetworkRow {
    std::string network;  // "admob", "audience", "chartboost", "startapp", "orrery", ...
    std::string label;    // what the presentation names it ("Audience Network")
    double fillInterstitial = 0;
    double fillRewarded = 0;
    double fillBanner = 0;
    double loadSeconds = 1;
    double showFailure = 0;
    RewardOrder rewardOrder = RewardOrder::RewardThenClose;
    double lateRewardSeconds = 2;

    double Fill(AdKind kind) const;
};

// The whole "adSandbox" setting: the seven rows, in the order of kNetworkNames, and what the
// presentation needs.
struct AdSandbox {
    static constexpr const char* kNetworkNames[] = {
        "admob", "audience", "chartboost", "startapp", "orrery", "ironsource", "applovin"};
    std::vector<AdNetworkRow> rows;
    double rewardedCountdownSeconds = 5;  // before a rewarded video may be closed
    double autoCloseSeconds = 8;          // a full-screen ad closes itself after this (0: never)

    // Rows that make the rotation visible: not every network fills, some only after a while.
    static AdSandbox Defaults();
    // Defaults overlaid by the setting "adSandbox": a missing block is the defaults; a field of
    // the wrong type, a rate outside [0, 1], a negative time or an unknown order keeps that
    // field's default with one log line naming it.
    static AdSandbox FromSettings();
    const AdNetworkRow* Row(std::string_view network) const;
};

// A rewarded view as the reward's bookkeeper sees it, apart from each package's own callbacks:
// every view that starts reports `Started`, then `Reward` and `Closed` in its row's order (a
// reward may come twice, late, or not at all). `viewId` is unique in the run.
struct RewardedViewEvent {
    enum class What { Started, Reward, Closed };
    What what;
    uint64_t viewId;
    std::string network;
    std::string placement;
};

class AdNetworks;

// The client core: one per network, configured by its row.
class AdNetworkClient {
  public:
    struct Call {
        std::string op;
        std::vector<std::string> args;
        bool operator==(const Call&) const = default;
    };
    struct LoadResult {
        bool filled = false;
        std::string error;  // the package's text when not filled
    };
    // What a full-screen show reports back, on the main thread from the frame hook.
    struct ShowCallbacks {
        std::function<void()> shown;
        std::function<void(const std::string& error)> failed;
        std::function<void()> reward;  // rewarded views only, as the row orders it
        std::function<void()> closed;
    };

    // `seed` is this client's own, made from the run's.
    AdNetworkClient(AdNetworks& owner, AdNetworkRow row, uint32_t seed);
    AdNetworkClient(const AdNetworkClient&) = delete;
    AdNetworkClient& operator=(const AdNetworkClient&) = delete;

    const AdNetworkRow& row() const { return row_; }
    const std::string& network() const { return row_.network; }

    // The stored consent answer, handed over when the client starts; recorded, decides nothing.
    void Start(bool personalised);
    std::optional<bool> consent() const { return consent_; }
    bool started() const { return consent_.has_value(); }

    // Records a package call.
    void Record(std::string op, std::vector<std::string> args = {});
    std::vector<Call> calls;
    // The ops recorded, in order.
    std::vector<std::string> Ops() const;

    // A load of `kind` for `placement`: `done` runs after the row's load time with the fill
    // drawn at the call. Returns the load's id; 0 never names a load.
    uint64_t Load(AdKind kind, std::string placement, std::function<void(const LoadResult&)> done);
    // Drops a load still under way; its `done` never runs.
    void CancelLoad(uint64_t id);
    bool Loading(AdKind kind, std::string_view placement) const;

    // Stocked ads, for packages that keep their inventory per location: a filled `Stock` load
    // adds one (at most one per kind and placement), a show takes it.
    uint64_t StockLoad(AdKind kind, std::string placement,
                       std::function<void(const LoadResult&)> done = {});
    bool Has(AdKind kind, std::string_view placement) const;
    bool Take(AdKind kind, std::string_view placement);

    // A full-screen show of `kind` at `placement`. The show failure is drawn here; a view that
    // starts goes to the presenter and reports through `cb` and the rewarded-view listeners.
    // Returns the view's id, 0 when the show failed.
    uint64_t ShowFullScreen(AdKind kind, std::string placement, ShowCallbacks cb);

    // Banners: a strip at the top or the bottom naming the network.
    void ShowBanner(std::string placement, bool top);
    void HideBanner(std::string placement);

    // Runs `f` on the main thread from the next frame hook (after `seconds` more of the
    // unscaled clock when given).
    void Post(std::function<void()> f, double seconds = 0);
    // False once the service this client belongs to is gone; callbacks held elsewhere (the
    // presenter, ad objects) check it before they touch the client.
    std::weak_ptr<const bool> aliveToken() const;

    // Manual clients (tests): finish a load under way by hand, or set readiness directly.
    struct PendingLoad {
        uint64_t id;
        AdKind kind;
        std::string placement;
        double due;
        LoadResult result;
    };
    std::vector<PendingLoad> pendingLoads() const;
    void CompleteLoad(uint64_t id, bool filled, std::string error = "No fill");
    void SetReady(AdKind kind, std::string_view placement, bool ready);

  private:
    friend class AdNetworks;
    struct LoadEntry {
        PendingLoad load;
        std::function<void(const LoadResult&)> done;
    };
    void Tick(double now);
    bool Draw(double rate);
    std::mt19937 rng_;

    AdNetworks& owner_;
    AdNetworkRow row_;
    std::optional<bool> consent_;
    std::vector<LoadEntry> pending_;
    std::map<std::pair<AdKind, std::string>, int> stock_;
    uint64_t lastLoadId_ = 0;
};

// ---- the facades: exactly the package calls the adapters make ----

// AdMob: the adapter creates no ad object and calls nothing; the event argument types its
// handlers take are here.
struct AdMobEventArgs {};
struct AdMobFailedToLoadEventArgs {
    std::string Message;
};
struct AdMobReward {
    std::string Type;
    double Amount = 0;
};
class AdMobClient {
  public:
    explicit AdMobClient(AdNetworkClient& core) : core_(core) {}
    AdNetworkClient& client() { return core_; }

  private:
    AdNetworkClient& core_;
};

// Audience Network: interstitial objects, one per load.
class AudienceInterstitialAd {
  public:
    AudienceInterstitialAd(AdNetworkClient& core, std::string placementId);
    ~AudienceInterstitialAd();  // disposes
    AudienceInterstitialAd(const AudienceInterstitialAd&) = delete;
    AudienceInterstitialAd& operator=(const AudienceInterstitialAd&) = delete;

    const std::string& placementId() const { return placementId_; }
    // Ties the ad to the adapter's scene object (the package's Register(gameObject)).
    void Register(GameObject* owner);
    void LoadAd();
    bool IsValid() const { return loaded_ && !disposed_; }
    // Shows a loaded ad; false when none is loaded.
    bool Show();
    // Cancels a load under way and any callback not yet delivered.
    void Dispose();
    bool disposed() const { return disposed_; }

    std::function<void()> InterstitialAdDidLoad;
    std::function<void(const std::string& error)> InterstitialAdDidFailWithError;
    std::function<void()> InterstitialAdWillLogImpression;
    std::function<void()> InterstitialAdDidClick;
    std::function<void()> InterstitialAdActivityDestroyed;

  private:
    AdNetworkClient& core_;
    std::string placementId_;
    std::weak_ptr<const bool> service_;
    uint64_t loadId_ = 0;
    bool loaded_ = false;
    bool disposed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once disposed
};
class AudienceNetworkClient {
  public:
    explicit AudienceNetworkClient(AdNetworkClient& core) : core_(core) {}
    AdNetworkClient& client() { return core_; }
    std::unique_ptr<AudienceInterstitialAd> CreateInterstitialAd(std::string placementId);

  private:
    AdNetworkClient& core_;
};

// Chartboost: one package object, inventory at named locations ("Default").
class ChartboostClient {
  public:
    static constexpr const char* kDefaultLocation = "Default";
    explicit ChartboostClient(AdNetworkClient& core) : core_(core) {}
    AdNetworkClient& client() { return core_; }

    void Create(const std::string& appId, const std::string& appSignature);
    // Automatic caching refills a location after each show.
    void SetAutoCacheAds(bool on);
    bool HasInterstitial(const std::string& location = kDefaultLocation);
    void CacheInterstitial(const std::string& location = kDefaultLocation);
    void ShowInterstitial(const std::string& location = kDefaultLocation);
    bool HasRewardedVideo(const std::string& location = kDefaultLocation);
    void CacheRewardedVideo(const std::string& location = kDefaultLocation);
    void ShowRewardedVideo(const std::string& location = kDefaultLocation);
    // The package's video-completed event: location and reward amount.
    [[nodiscard]] Subscription SubscribeDidCompleteRewardedVideo(
        std::function<void(const std::string& location, int reward)> f) {
        return didCompleteRewardedVideo_.Add(std::move(f));
    }

  private:
    AdNetworkClient& core_;
    bool autoCache_ = false;
    HookList<const std::string&, int> didCompleteRewardedVideo_;
};

// StartApp: the adapter's operations are empty; its listener classes implement these.
class StartAppAdEventListener {
  public:
    virtual ~StartAppAdEventListener() = default;
    virtual void onReceiveAd() = 0;
    virtual void onFailedToReceiveAd() = 0;
};
class StartAppAdDisplayListener {
  public:
    virtual ~StartAppAdDisplayListener() = default;
    virtual void adHidden() = 0;
    virtual void adDisplayed() = 0;
    virtual void adClicked() = 0;
};
class StartAppVideoListener {
  public:
    virtual ~StartAppVideoListener() = default;
    virtual void onVideoCompleted() = 0;
};
class StartAppClient {
  public:
    explicit StartAppClient(AdNetworkClient& core) : core_(core) {}
    AdNetworkClient& client() { return core_; }

  private:
    AdNetworkClient& core_;
};

// The Orrery ad network: initialise with the game id, banners by placement.
class OrreryClient {
  public:
    explicit OrreryClient(AdNetworkClient& core) : core_(core) {}
    AdNetworkClient& client() { return core_; }

    // Starts the package; it then loads the placement "banner" by itself.
    void Initialize(const std::string& gameId);
    bool IsReady(const std::string& placement);
    void LoadBanner(const std::string& placement, std::function<void()> onLoad,
                    std::function<void(const std::string& message)> onError);
    void ShowBanner(const std::string& placement, std::function<void()> onShow,
                    std::function<void()> onHide);
    // Hides without destroying; the hidden callback of the show runs.
    void HideBanner(const std::string& placement = "banner");

  private:
    void AutoLoad();
    AdNetworkClient& core_;
    bool initialized_ = false;
    std::map<std::string, std::function<void()>, std::less<>> onHide_;
};

// IronSource: the agent.
class IronSourceAgent {
  public:
    explicit IronSourceAgent(AdNetworkClient& core) : core_(core) {}
    AdNetworkClient& client() { return core_; }

    void ReportAppStarted();
    void SetUseClientSideCallbacks(bool on);
    std::string GetAdvertiserId();
    void ValidateIntegration();
    void SetUserId(const std::string& id);
    // Starts the package with the app key; rewarded videos then load by themselves.
    void Init(const std::string& appKey);
    bool IsInterstitialReady();
    void LoadInterstitial();
    void ShowInterstitial();
    bool IsRewardedVideoAvailable();
    void ShowRewardedVideo();
    void OnApplicationPause(bool paused);

  private:
    void LoadRewardedVideo();
    AdNetworkClient& core_;
    bool initialized_ = false;
};

// AppLovin: default zone only. Events go by name to "onAppLovinEventReceived" of the listener
// object (found by name when the event is delivered): "LOADED" / "LOADFAILED" (interstitial
// preload), "LOADEDREWARDED" / "LOADREWARDEDFAILED", "DISPLAYEDINTER", "HIDDENINTER",
// "DISPLAYFAILEDINTER", "VIDEOBEGAN", "REWARDAPPROVEDINFO|amount|currency", "VIDEOSTOPPED",
// "HIDDENREWARDED", "DISPLAYFAILEDREWARDED", "DISPLAYEDBANNER", "LOADBANNERFAILED".
class AppLovinClient {
  public:
    static constexpr float kCenter = -10000.f;  // banner x: horizontally centred
    static constexpr float kTop = -40000.f;     // banner y
    static constexpr float kBottom = -50000.f;  // banner y
    static constexpr const char* kEventMethod = "onAppLovinEventReceived";

    explicit AppLovinClient(AdNetworkClient& core) : core_(core) {}
    AdNetworkClient& client() { return core_; }

    void SetSdkKey(const std::string& key);
    void InitializeSdk();
    void SetTestAdsEnabled(const std::string& enabled);  // "true" or "false"
    // The scene object that receives the events by name.
    void SetUnityAdListener(const std::string& objectName);
    void SetRewardedVideoUsername(const std::string& name);

    bool HasPreloadedInterstitial();
    void PreloadInterstitial();
    void ShowInterstitial();
    bool IsIncentInterstitialReady();
    void LoadIncentInterstitial();
    void ShowRewardedInterstitial();
    // Banner at position codes (kCenter, kTop / kBottom) or pixels.
    void ShowAd(float x, float y);
    void HideAd();

    // The events sent, in order (also when no listener object was found).
    std::vector<std::string> events;
    // Reward amount and currency of "REWARDAPPROVEDINFO".
    double rewardAmount = 10;
    std::string rewardCurrency = "coins";

  private:
    void Send(std::string event);         // from the next frame hook
    void Emit(const std::string& event);  // now (inside a hook)
    AdNetworkClient& core_;
    std::string listener_;
    uint64_t bannerLoad_ = 0;
    bool bannerUp_ = false;
    bool bannerTop_ = false;
};

// The service: seven clients and the generator they draw from.
class AdNetworks {
  public:
    // Clients of `sandbox`, each drawing from a generator seeded from `seed` and its name.
    AdNetworks(AdSandbox sandbox, uint32_t seed);
    // Clients whose loads never finish by themselves (tests finish them or set readiness).
    static std::shared_ptr<AdNetworks> Manual(AdSandbox sandbox = AdSandbox::Defaults());
    ~AdNetworks();
    AdNetworks(const AdNetworks&) = delete;
    AdNetworks& operator=(const AdNetworks&) = delete;

    // Delivers loads and callbacks from `world`'s frame-begin hook, on its unscaled clock,
    // for as long as this lives or until attached elsewhere.
    void Attach(World& world);
    // Delivers what is due at unscaled time `now` (the hook calls it).
    void Tick(double now);
    double now() const { return now_; }

    // Hands the consent answer to every client.
    void StartAll(bool personalised);

    const AdSandbox& sandbox() const { return sandbox_; }
    bool manual() const { return manual_; }

    AdNetworkClient& client(std::string_view network);  // one of kNetworkNames
    AdNetworkClient* FindClient(std::string_view network);
    std::vector<AdNetworkClient*> clients();

    AdMobClient& admob() { return admob_; }
    AudienceNetworkClient& audience() { return audience_; }
    ChartboostClient& chartboost() { return chartboost_; }
    StartAppClient& startapp() { return startapp_; }
    OrreryClient& orrery() { return orrery_; }
    IronSourceAgent& ironsource() { return ironsource_; }
    AppLovinClient& applovin() { return applovin_; }

    // Rewarded views of every network (see RewardedViewEvent).
    [[nodiscard]] Subscription ListenRewardedViews(
        std::function<void(const RewardedViewEvent&)> listener) {
        return rewardedViews_.Add(std::move(listener));
    }
    void ReportRewardedView(const RewardedViewEvent& e) { rewardedViews_.Run(e); }

    uint64_t NextViewId() { return ++lastViewId_; }

  private:
    friend class AdNetworkClient;
    AdSandbox sandbox_;
    bool manual_ = false;
    double now_ = 0;
    uint64_t lastViewId_ = 0;
    std::vector<std::unique_ptr<AdNetworkClient>> clients_;
    struct Posted {
        double due;
        uint64_t seq;
        std::function<void()> f;
    };
    std::vector<Posted> posted_;
    uint64_t postSeq_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    HookList<const RewardedViewEvent&> rewardedViews_;
    Subscription frameHook_;
    AdMobClient admob_;
    AudienceNetworkClient audience_;
    ChartboostClient chartboost_;
    StartAppClient startapp_;
    OrreryClient orrery_;
    IronSourceAgent ironsource_;
    AppLovinClient applovin_;
};

}  // namespace engine
