/*
 * Simulates a set of ad networks: each has a settings row of fill rates, delays and reward order,
 * and a seeded random generator that decides whether a load fills or a show fails. The classes
 * named after networks record each call and turn it into loads, stock and shows on their
 * AdNetworkClient. Results do not come back inside the call: loads wait in the client and other
 * callbacks in the shared posted_ queue, until AdNetworks::Tick runs the due loads first and then
 * the due callbacks. So nothing completes unless Attach hooks Tick to a world or the owner calls
 * it.
 */
#include "platform/services/ad_networks.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/settings.h"
#include "platform/core/world.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/services.h"

namespace engine {

namespace {
// The due time of a load in manual mode: no finite clock reaches it, so the load waits until
// CompleteLoad gives it a real one.
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr int kChartboostReward = 10;
const char* const kIronSourceInterstitial = "DefaultInterstitial";
const char* const kIronSourceRewarded = "DefaultRewardedVideo";
const char* const kAppLovinZone = "default";

std::string YesNo(bool b) {
    return b ? "true" : "false";
}
}  // namespace

std::string_view AdKindName(AdKind kind) {
    switch (kind) {
        case AdKind::Interstitial:
            return "interstitial";
        case AdKind::Rewarded:
            return "rewarded";
        case AdKind::Banner:
            return "banner";
    }
    return "?";
}

namespace {
// Read in both directions, by RewardOrderName and ParseRewardOrder, so what one writes the other
// reads back. The spellings are also what the setting's "rewardOrder" accepts, compared exactly,
// case included.
constexpr std::pair<RewardOrder, std::string_view> kOrders[] = {
    {RewardOrder::RewardThenClose, "rewardThenClose"},
    {RewardOrder::CloseThenReward, "closeThenReward"},
    {RewardOrder::RewardTwice, "rewardTwice"},
    {RewardOrder::CloseWithoutReward, "closeWithoutReward"},
    {RewardOrder::LateReward, "lateReward"},
};
}  // namespace

std::string_view RewardOrderName(RewardOrder order) {
    for (auto [o, name] : kOrders)
        if (o == order) return name;
    return "?";
}

std::optional<RewardOrder> ParseRewardOrder(std::string_view name) {
    for (auto [o, n] : kOrders)
        if (n == name) return o;
    return std::nullopt;
}

// A value outside the enum gives 0, which Draw can never pass, so such a load ends as not filled.
double AdNetworkRow::Fill(AdKind kind) const {
    switch (kind) {
        case AdKind::Interstitial:
            return fillInterstitial;
        case AdKind::Rewarded:
            return fillRewarded;
        case AdKind::Banner:
            return fillBanner;
    }
    return 0;
}

// ---- the sandbox setting ----

AdSandbox AdSandbox::Defaults() {
    // Leaves lateRewardSeconds at the value AdNetworkRow gives it; only the setting changes it.
    auto row = [](const char* network, const char* label, double inter, double rewarded,
                  double banner, double load, double failure, RewardOrder order) {
        AdNetworkRow r;
        r.network = network;
        r.label = label;
        r.fillInterstitial = inter;
        r.fillRewarded = rewarded;
        r.fillBanner = banner;
        r.loadSeconds = load;
        r.showFailure = failure;
        r.rewardOrder = order;
        return r;
    };
    AdSandbox s;
    // Audience Network fills now and then, Chartboost and AppLovin after a few seconds,
    // IronSource rarely, StartApp never: each placement's rotation shows.
    s.rows = {
        row("admob", "AdMob", 0.8, 0.8, 0.8, 1.0, 0.0, RewardOrder::RewardThenClose),
        row("audience", "Audience Network", 0.5, 0.5, 0.5, 1.5, 0.05, RewardOrder::RewardThenClose),
        row("chartboost", "Chartboost", 0.9, 0.9, 0.0, 4.0, 0.0, RewardOrder::RewardThenClose),
        row("startapp", "StartApp", 0.0, 0.0, 0.0, 2.0, 0.0, RewardOrder::RewardThenClose),
        row("orrery", "Orrery Ads", 0.5, 0.5, 0.7, 3.0, 0.0, RewardOrder::RewardThenClose),
        row("ironsource", "IronSource", 0.15, 0.2, 0.0, 2.0, 0.1, RewardOrder::CloseThenReward),
        row("applovin", "AppLovin", 0.85, 0.85, 0.8, 3.0, 0.0, RewardOrder::CloseThenReward),
    };
    return s;
}

// The pointer leads into `rows`, so it is good only while that vector is neither changed nor
// destroyed. MakeClients copies the row at once for this reason.
const AdNetworkRow* AdSandbox::Row(std::string_view network) const {
    for (const AdNetworkRow& r : rows)
        if (r.network == network) return &r;
    return nullptr;
}

namespace {
// Only warns. The default is kept because the callers return or move on without writing the field.
void Bad(std::string_view where, const nlohmann::json& value, std::string_view want) {
    Debug::LogWarning(fmt::format("Setting adSandbox: {} is {} ({} expected); default kept", where,
                                  JsonExcerpt(value), want));
}

// A number in [lo, hi] at `key` of `obj`, or the value left as it was.
void ReadNumber(const nlohmann::json& obj, const char* key, std::string_view where, double lo,
                double hi, double& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    const std::string at = fmt::format("{}.{}", where, key);
    if (!it->is_number()) return Bad(at, *it, "a number");
    const double v = it->get<double>();
    // NaN would slip through both comparisons, hence the separate finite test. The upper bound
    // also picks the wording: 1 marks a rate, 3600 a time.
    if (!std::isfinite(v) || v < lo || v > hi)
        return Bad(at, *it, hi <= 1 ? "a rate from 0 to 1" : "seconds, not negative");
    out = v;
}

// Each field is checked by itself, so a bad one does not cost the others: with {"fill":
// {"rewarded": 2}, "loadSeconds": 5} the rewarded rate stays as it was, with a warning, and
// loadSeconds becomes 5.
void ReadRow(const nlohmann::json& obj, const std::string& where, AdNetworkRow& row) {
    constexpr double kMaxSeconds = 3600;
    if (auto it = obj.find("label"); it != obj.end()) {
        if (it->is_string() && !it->get<std::string>().empty())
            row.label = it->get<std::string>();
        else
            Bad(where + ".label", *it, "a text");
    }
    if (auto it = obj.find("fill"); it != obj.end()) {
        if (it->is_object()) {
            ReadNumber(*it, "interstitial", where + ".fill", 0, 1, row.fillInterstitial);
            ReadNumber(*it, "rewarded", where + ".fill", 0, 1, row.fillRewarded);
            ReadNumber(*it, "banner", where + ".fill", 0, 1, row.fillBanner);
        } else {
            Bad(where + ".fill", *it, "an object of rates");
        }
    }
    ReadNumber(obj, "loadSeconds", where, 0, kMaxSeconds, row.loadSeconds);
    ReadNumber(obj, "showFailure", where, 0, 1, row.showFailure);
    ReadNumber(obj, "lateRewardSeconds", where, 0, kMaxSeconds, row.lateRewardSeconds);
    if (auto it = obj.find("rewardOrder"); it != obj.end()) {
        // A value that is not a string ends up as nullopt too, so it shares the warning for an
        // unknown name.
        const auto order =
            it->is_string() ? ParseRewardOrder(it->get<std::string>()) : std::nullopt;
        if (order)
            row.rewardOrder = *order;
        else
            Bad(where + ".rewardOrder", *it,
                "rewardThenClose, closeThenReward, rewardTwice, closeWithoutReward or "
                "lateReward");
    }
}
}  // namespace

// Lays the setting over the defaults, so a block that names one field of one network changes just
// that. Unknown networks are dropped and no row is added or removed, so the result keeps the rows
// of Defaults in their order.
AdSandbox AdSandbox::FromSettings() {
    AdSandbox s = Defaults();
    const nlohmann::json& block = Settings::Get("adSandbox");
    if (block.is_null()) return s;
    if (!block.is_object()) {
        Bad("the block", block, "an object");
        return s;
    }
    ReadNumber(block, "rewardedCountdownSeconds", "adSandbox", 0, 3600, s.rewardedCountdownSeconds);
    ReadNumber(block, "autoCloseSeconds", "adSandbox", 0, 3600, s.autoCloseSeconds);
    auto networks = block.find("networks");
    if (networks == block.end()) return s;
    if (!networks->is_object()) {
        Bad("networks", *networks, "an object by network name");
        return s;
    }
    for (const auto& [name, value] : networks->items()) {
        AdNetworkRow* row = nullptr;
        for (AdNetworkRow& r : s.rows)
            if (r.network == name) row = &r;
        if (!row) {
            Debug::LogWarning(fmt::format("Setting adSandbox: no network \"{}\"; ignored",
                                          TextExcerpt(name, 40)));
            continue;
        }
        if (!value.is_object()) {
            Bad("networks." + name, value, "an object");
            continue;
        }
        ReadRow(value, "networks." + name, *row);
    }
    return s;
}

// ---- the client core ----

AdNetworkClient::AdNetworkClient(AdNetworks& owner, AdNetworkRow row, uint32_t seed)
    : rng_(seed), owner_(owner), row_(std::move(row)) {
    // The presenter is given the label, so an empty one falls back to the network's name.
    if (row_.label.empty()) row_.label = row_.network;
}

void AdNetworkClient::Start(bool personalised) {
    Record("Start", {personalised ? "personalised" : "non-personalised"});
    consent_ = personalised;
}

void AdNetworkClient::Record(std::string op, std::vector<std::string> args) {
    calls.push_back({std::move(op), std::move(args)});
}

std::vector<std::string> AdNetworkClient::Ops() const {
    std::vector<std::string> out;
    out.reserve(calls.size());
    for (const Call& c : calls) out.push_back(c.op);
    return out;
}

// Dividing by 2^32 puts a 32-bit number into the range from 0 up to but not including 1. A rate of
// 0 therefore never passes and a rate of 1 always does; at 0.25, a draw of 1073741823 passes and
// 1073741824, exactly a quarter, does not.
bool AdNetworkClient::Draw(double rate) {
    // Always one draw, whatever the rate: a rate of 0 or 1 still moves the sequence on as any
    // other would, so changing a rate changes that decision only.
    return static_cast<double>(rng_()) / 4294967296.0 < rate;
}

uint64_t AdNetworkClient::Load(AdKind kind, std::string placement,
                               std::function<void(const LoadResult&)> done) {
    LoadEntry e;
    e.load.id = ++lastLoadId_;
    e.load.kind = kind;
    e.load.placement = std::move(placement);
    // Drawn when the load is asked for, not when it ends, so the random sequence follows the order
    // of the calls whatever the load times are.
    e.load.result.filled = Draw(row_.Fill(kind));
    if (!e.load.result.filled) e.load.result.error = "No fill";
    e.load.due = owner_.manual() ? kNever : owner_.now() + row_.loadSeconds;
    e.done = std::move(done);
    pending_.push_back(std::move(e));
    return pending_.back().load.id;
}

// An id that is not pending, 0 included, changes nothing, so callers may pass their stored id
// without a check. Once Tick has taken a load out of pending_ it is past cancelling and its `done`
// still runs.
void AdNetworkClient::CancelLoad(uint64_t id) {
    std::erase_if(pending_, [id](const LoadEntry& e) { return e.load.id == id; });
}

bool AdNetworkClient::Loading(AdKind kind, std::string_view placement) const {
    return std::any_of(pending_.begin(), pending_.end(), [&](const LoadEntry& e) {
        return e.load.kind == kind && e.load.placement == placement;
    });
}

std::vector<AdNetworkClient::PendingLoad> AdNetworkClient::pendingLoads() const {
    std::vector<PendingLoad> out;
    for (const LoadEntry& e : pending_) out.push_back(e.load);
    return out;
}

// Replaces the drawn outcome and makes the load due now, but `done` runs in the next Tick, not
// here. An unknown id is ignored. A filled load drops the error text.
void AdNetworkClient::CompleteLoad(uint64_t id, bool filled, std::string error) {
    for (LoadEntry& e : pending_)
        if (e.load.id == id) {
            e.load.result = {filled, filled ? std::string() : std::move(error)};
            e.load.due = owner_.now();
            return;
        }
}

uint64_t AdNetworkClient::StockLoad(AdKind kind, std::string placement,
                                    std::function<void(const LoadResult&)> done) {
    // Built in a statement of its own because the call below moves `placement` away, and the order
    // in which arguments are evaluated is not fixed.
    std::pair<AdKind, std::string> key{kind, placement};
    return Load(kind, std::move(placement),
                [this, key = std::move(key), done = std::move(done)](const LoadResult& r) {
                    // Set before `done` runs, so a handler already finds the ad with Has and may
                    // Take it. It is set to 1, not added to: two loads that fill for one placement
                    // still leave one ad.
                    if (r.filled) stock_[key] = 1;
                    if (done) done(r);
                });
}

bool AdNetworkClient::Has(AdKind kind, std::string_view placement) const {
    auto it = stock_.find({kind, std::string(placement)});
    return it != stock_.end() && it->second > 0;
}

// Uses up the ready ad. The network classes call this before ShowFullScreen, so a show that then
// fails has spent its ad as well.
bool AdNetworkClient::Take(AdKind kind, std::string_view placement) {
    auto it = stock_.find({kind, std::string(placement)});
    if (it == stock_.end() || it->second <= 0) return false;
    --it->second;
    return true;
}

void AdNetworkClient::SetReady(AdKind kind, std::string_view placement, bool ready) {
    stock_[{kind, std::string(placement)}] = ready ? 1 : 0;
}

// A negative delay counts as 0. With no delay, a callback posted by a finished load runs later in
// the same AdNetworks::Tick, as loads go first; one posted by another posted callback waits for
// the next Tick. The sequence number keeps callbacks with equal due times in the order they were
// posted.
void AdNetworkClient::Post(std::function<void()> f, double seconds) {
    owner_.posted_.push_back(
        {owner_.now() + std::max(0.0, seconds), ++owner_.postSeq_, std::move(f)});
}

// Holders must test both the lock and the value: the destructor sets the flag to false before the
// members go, and someone else's lock could keep the flag itself alive after that.
std::weak_ptr<const bool> AdNetworkClient::aliveToken() const {
    return owner_.alive_;
}

// Returns the view's id, or 0 when the failure draw hits. Every callback goes through Post, so
// none runs inside this call and the caller can finish its own bookkeeping first. On a failure
// only `failed` is reported: no shown, reward or close.
uint64_t AdNetworkClient::ShowFullScreen(AdKind kind, std::string placement, ShowCallbacks cb) {
    if (Draw(row_.showFailure)) {
        if (cb.failed) Post([f = std::move(cb.failed)] { f("Show failed"); });
        return 0;
    }
    const uint64_t viewId = owner_.NextViewId();
    const bool rewarded = kind == AdKind::Rewarded;
    // Posted ahead of the Started report and of anything `finish` posts, so the network's own
    // callback is the first news of the view.
    if (cb.shown) Post(std::move(cb.shown));
    if (rewarded)
        Post([this, viewId, placement] {
            owner_.ReportRewardedView(
                {RewardedViewEvent::What::Started, viewId, row_.network, placement});
        });
    // What the end of the view reports, in the row's order.
    auto finish = [this, viewId, rewarded, placement, reward = std::move(cb.reward),
                   closed = std::move(cb.closed)](bool watched) {
        // Keeps its own copy of `reward`, because RewardTwice posts this twice and a callback
        // moved out by the first run would be empty in the second.
        auto rewardNow = [this, viewId, placement, reward] {
            if (reward) reward();
            owner_.ReportRewardedView(
                {RewardedViewEvent::What::Reward, viewId, row_.network, placement});
        };
        auto closeNow = [this, viewId, rewarded, placement, closed] {
            if (closed) closed();
            if (rewarded)
                owner_.ReportRewardedView(
                    {RewardedViewEvent::What::Closed, viewId, row_.network, placement});
        };
        // Interstitials have no reward, and a rewarded view left early loses it whatever the row
        // says: both report the close alone.
        if (!rewarded || !watched) return Post(closeNow);
        // Posts made here without a delay share one due time, so the order of the lines is the
        // order of delivery. For LateReward with lateRewardSeconds at 5 and the view ending at 10,
        // the close is due at 10 and the reward at 15.
        switch (row_.rewardOrder) {
            case RewardOrder::RewardThenClose:
                Post(rewardNow);
                Post(closeNow);
                break;
            case RewardOrder::CloseThenReward:
                Post(closeNow);
                Post(rewardNow);
                break;
            case RewardOrder::RewardTwice:
                Post(rewardNow);
                Post(rewardNow);
                Post(closeNow);
                break;
            case RewardOrder::CloseWithoutReward:
                Post(closeNow);
                break;
            case RewardOrder::LateReward:
                Post(closeNow);
                Post(rewardNow, row_.lateRewardSeconds);
                break;
        }
    };
    if (auto* presenter = Services::Get<AdPresenter>()) {
        presenter->Show({viewId, row_.label, placement, rewarded,
                         [alive = aliveToken(), finish = std::move(finish)](bool watched) {
                             // The presenter may hold this longer than AdNetworks lives, and
                             // `finish` uses the client, so the token is tested before anything is
                             // touched.
                             if (auto a = alive.lock(); a && *a) finish(watched);
                         }});
    } else {
        // Nobody to look at it: watched to its end at once.
        finish(true);
    }
    return viewId;
}

void AdNetworkClient::ShowBanner(std::string placement, bool top) {
    (void)placement;
    // The presenter hears the network's label but not the placement, so this call does not tell
    // two placements of one network apart.
    if (auto* presenter = Services::Get<AdPresenter>()) presenter->ShowBanner(row_.label, top);
}

void AdNetworkClient::HideBanner(std::string placement) {
    (void)placement;
    if (auto* presenter = Services::Get<AdPresenter>()) presenter->HideBanner(row_.label);
}

void AdNetworkClient::Tick(double now) {
    // Only loads due now and made before this tick: one finished may start the next.
    std::vector<LoadEntry> due;
    // Due loads are moved out before any callback runs, because `done` may call Load, which grows
    // pending_ and would upset a loop over it. This also makes a retry with a load time of 0 wait
    // for the next tick instead of looping within this one.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->load.due <= now) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    // After a long frame several loads can be due together: one due at 1.5 is reported before one
    // due at 3.0. Equal times keep the order the loads were made in.
    std::stable_sort(due.begin(), due.end(), [](const LoadEntry& a, const LoadEntry& b) {
        return a.load.due < b.load.due;
    });
    for (LoadEntry& e : due)
        if (e.done) e.done(e.load.result);
}

// ---- the service ----

namespace {
// A seed per network from the run's: the run's seed and the network's name through FNV-1a,
// so no network's stream is the game's or another's.
uint32_t NetworkSeed(uint32_t seed, std::string_view network) {
    // The run's seed goes into the hash's starting value, and the 32-bit product is meant to wrap.
    // The result depends on the seed and the name alone, so adding or reordering networks leaves
    // the other streams as they were.
    uint32_t h = 2166136261u ^ seed;
    // The cast keeps a char above 127 from being sign-extended, which would change the hash on
    // platforms where char is signed.
    for (char c : network) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h ^ 0xAD5EEDu;
}

// The clients come out in the order of kNetworkNames, which the AdNetworks constructor relies on
// when it picks them by index.
std::vector<std::unique_ptr<AdNetworkClient>> MakeClients(AdNetworks& owner,
                                                          const AdSandbox& sandbox, uint32_t seed) {
    std::vector<std::unique_ptr<AdNetworkClient>> out;
    const AdSandbox defaults = AdSandbox::Defaults();
    for (const char* name : AdSandbox::kNetworkNames) {
        const AdNetworkRow* row = sandbox.Row(name);
        // A sandbox built by hand may lack a network; it then gets the default row. Defaults must
        // have a row for each name in kNetworkNames, since the pointer is used without a further
        // check.
        if (!row) row = defaults.Row(name);
        out.push_back(std::make_unique<AdNetworkClient>(owner, *row, NetworkSeed(seed, name)));
    }
    return out;
}
}  // namespace

// Members are initialised in the order they are declared, so sandbox_ has to stand before
// clients_, and clients_ before the network classes that refer into it. The indexes must match
// kNetworkNames. MakeClients gets *this half built, which works because the clients' constructor
// only stores the reference.
AdNetworks::AdNetworks(AdSandbox sandbox, uint32_t seed)
    : sandbox_(std::move(sandbox)),
      clients_(MakeClients(*this, sandbox_, seed)),
      admob_(*clients_[0]),
      audience_(*clients_[1]),
      chartboost_(*clients_[2]),
      startapp_(*clients_[3]),
      orrery_(*clients_[4]),
      ironsource_(*clients_[5]),
      applovin_(*clients_[6]) {}

std::shared_ptr<AdNetworks> AdNetworks::Manual(AdSandbox sandbox) {
    auto n = std::make_shared<AdNetworks>(std::move(sandbox), 0u);
    // Set after construction, which is early enough: building the clients starts no load. From
    // here on each load waits for CompleteLoad, while posted callbacks still run on Tick.
    n->manual_ = true;
    return n;
}

AdNetworks::~AdNetworks() {
    *alive_ = false;
}

void AdNetworks::Attach(World& world) {
    // Taken before the first frame so that loads made until then are timed by the world's clock:
    // attached at 120, a load of 1 second is due at 121.
    now_ = world.clock.unscaledTime;
    frameHook_ = world.AddFrameBeginHook([this, &world] { Tick(world.clock.unscaledTime); });
}

void AdNetworks::Tick(double now) {
    // Time never runs backwards here, even if a smaller value is passed in. It is stored before
    // the clients tick because their callbacks read it through now() to time new loads and posts.
    now_ = std::max(now_, now);
    for (auto& c : clients_) c->Tick(now_);
    // Callbacks due now, in the order they were posted; those they post wait for the next tick.
    std::vector<Posted> due;
    // Taken out of posted_ before any of them runs, since a callback may Post and so grow the
    // vector.
    for (auto it = posted_.begin(); it != posted_.end();) {
        if (it->due <= now_) {
            due.push_back(std::move(*it));
            it = posted_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Posted& a, const Posted& b) {
        // The due time goes before the posting order, so a delayed callback does not hold up later
        // ones: due 10.5 with number 4 runs after due 10.2 with number 9.
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (Posted& p : due) p.f();
}

void AdNetworks::StartAll(bool personalised) {
    for (auto& c : clients_) c->Start(personalised);
}

AdNetworkClient* AdNetworks::FindClient(std::string_view network) {
    for (auto& c : clients_)
        if (c->network() == network) return c.get();
    return nullptr;
}

// The caller always gets a usable reference: an unknown name is reported loudly and answered with
// the first client. Use FindClient to ask whether a network exists.
AdNetworkClient& AdNetworks::client(std::string_view network) {
    AdNetworkClient* c = FindClient(network);
    if (!c) {
        Log::Loud(fmt::format("No ad network \"{}\"", network));
        return *clients_.front();
    }
    return *c;
}

std::vector<AdNetworkClient*> AdNetworks::clients() {
    std::vector<AdNetworkClient*> out;
    for (auto& c : clients_) out.push_back(c.get());
    return out;
}

// ---- Audience Network ----

AudienceInterstitialAd::AudienceInterstitialAd(AdNetworkClient& core, std::string placementId)
    : core_(core), placementId_(std::move(placementId)), service_(core.aliveToken()) {}

// An ad is owned by its caller and may outlive the service, so core_ is touched only while the
// token still says true. After Dispose there is no load left to cancel.
AudienceInterstitialAd::~AudienceInterstitialAd() {
    // The service may be gone first (tests end it, the app shuts down).
    if (auto a = service_.lock(); a && *a && !disposed_) core_.CancelLoad(loadId_);
    *alive_ = false;
}

void AudienceInterstitialAd::Register(GameObject* owner) {
    core_.Record("Register", {placementId_, owner ? owner->name : std::string()});
}

// Starts over: a load still pending is cancelled and an ad already loaded is given up. After
// Dispose the call is recorded and nothing else happens.
void AudienceInterstitialAd::LoadAd() {
    core_.Record("LoadAd", {placementId_});
    if (disposed_) return;
    core_.CancelLoad(loadId_);
    loaded_ = false;
    std::weak_ptr<bool> alive = alive_;
    loadId_ = core_.Load(AdKind::Interstitial, placementId_,
                         [this, alive](const AdNetworkClient::LoadResult& r) {
                             // Tested before any member is read, because a load that Tick has
                             // already taken out can arrive here after the ad was destroyed or
                             // disposed.
                             if (auto a = alive.lock(); !a || !*a) return;
                             // The state is settled before the handlers run, so one that calls
                             // LoadAd again does not have its new loadId_ overwritten on return.
                             loadId_ = 0;
                             loaded_ = r.filled;
                             // Copies: a handler may replace this ad (its adapter loads anew
                             // on a failure), which would end the handler while it runs.
                             if (r.filled) {
                                 if (auto f = InterstitialAdDidLoad) f();
                             } else if (auto f = InterstitialAdDidFailWithError) {
                                 f(r.error);
                             }
                         });
}

// False when no ad is loaded or the show fails; the ad is spent either way, so another LoadAd has
// to come before the next Show.
bool AudienceInterstitialAd::Show() {
    core_.Record("Show", {placementId_});
    if (!IsValid()) return false;
    loaded_ = false;
    std::weak_ptr<bool> alive = alive_;
    // Takes a pointer to the member, not the handler itself, so the handler looked up is the one
    // set when the event fires. It is copied before the call because it may destroy this ad and
    // its own std::function with it.
    auto ifAlive = [this, alive](std::function<void()> AudienceInterstitialAd::*cb) {
        return [this, alive, cb] {
            if (auto a = alive.lock(); a && *a && this->*cb) {
                auto f = this->*cb;
                f();
            }
        };
    };
    AdNetworkClient::ShowCallbacks cb;
    cb.shown = ifAlive(&AudienceInterstitialAd::InterstitialAdWillLogImpression);
    return core_.ShowFullScreen(AdKind::Interstitial, placementId_, std::move(cb)) != 0;
}

void AudienceInterstitialAd::Dispose() {
    core_.Record("Dispose", {placementId_});
    if (disposed_) return;
    core_.CancelLoad(loadId_);
    loadId_ = 0;
    loaded_ = false;
    // Together with the flag below this silences whatever is still on its way, including an
    // impression that Show has already posted.
    disposed_ = true;
    *alive_ = false;
}

std::unique_ptr<AudienceInterstitialAd> AudienceNetworkClient::CreateInterstitialAd(
    std::string placementId) {
    core_.Record("CreateInterstitialAd", {placementId});
    return std::make_unique<AudienceInterstitialAd>(core_, std::move(placementId));
}

// ---- Chartboost ----

void ChartboostClient::Create(const std::string& appId, const std::string& appSignature) {
    core_.Record("Create", {appId, appSignature});
}

void ChartboostClient::SetAutoCacheAds(bool on) {
    core_.Record("SetAutoCacheAds", {YesNo(on)});
    autoCache_ = on;
}

bool ChartboostClient::HasInterstitial(const std::string& location) {
    core_.Record("HasInterstitial", {location});
    return core_.Has(AdKind::Interstitial, location);
}

// Does nothing while an ad is ready or loading, so calling it every frame neither piles up loads
// nor uses up random draws.
void ChartboostClient::CacheInterstitial(const std::string& location) {
    core_.Record("CacheInterstitial", {location});
    if (!core_.Has(AdKind::Interstitial, location) &&
        !core_.Loading(AdKind::Interstitial, location))
        core_.StockLoad(AdKind::Interstitial, location);
}

void ChartboostClient::ShowInterstitial(const std::string& location) {
    core_.Record("ShowInterstitial", {location});
    // Without a ready ad the show ends here with no callback; callers find out beforehand through
    // HasInterstitial.
    if (!core_.Take(AdKind::Interstitial, location)) return;
    AdNetworkClient::ShowCallbacks cb;
    cb.closed = [this, location] {
        // autoCache_ is read when the view closes, so switching it off while the ad is up prevents
        // the reload.
        if (autoCache_ && !core_.Loading(AdKind::Interstitial, location))
            core_.StockLoad(AdKind::Interstitial, location);
    };
    core_.ShowFullScreen(AdKind::Interstitial, location, std::move(cb));
}

bool ChartboostClient::HasRewardedVideo(const std::string& location) {
    core_.Record("HasRewardedVideo", {location});
    return core_.Has(AdKind::Rewarded, location);
}

void ChartboostClient::CacheRewardedVideo(const std::string& location) {
    core_.Record("CacheRewardedVideo", {location});
    if (!core_.Has(AdKind::Rewarded, location) && !core_.Loading(AdKind::Rewarded, location))
        core_.StockLoad(AdKind::Rewarded, location);
}

void ChartboostClient::ShowRewardedVideo(const std::string& location) {
    core_.Record("ShowRewardedVideo", {location});
    if (!core_.Take(AdKind::Rewarded, location)) return;
    AdNetworkClient::ShowCallbacks cb;
    // Runs once per reward the core delivers: under RewardTwice the handlers hear 10 twice, under
    // CloseWithoutReward not at all.
    cb.reward = [this, location] { didCompleteRewardedVideo_.Run(location, kChartboostReward); };
    cb.closed = [this, location] {
        if (autoCache_ && !core_.Loading(AdKind::Rewarded, location))
            core_.StockLoad(AdKind::Rewarded, location);
    };
    core_.ShowFullScreen(AdKind::Rewarded, location, std::move(cb));
}

// ---- Orrery ----

void OrreryClient::Initialize(const std::string& gameId) {
    core_.Record("Initialize", {gameId});
    // A second call is recorded but starts no second load chain.
    if (initialized_) return;
    initialized_ = true;
    AutoLoad();
}

void OrreryClient::AutoLoad() {
    // The package keeps its banner placement filled: a failed load is tried again.
    if (core_.Has(AdKind::Banner, "banner") || core_.Loading(AdKind::Banner, "banner")) return;
    core_.StockLoad(AdKind::Banner, "banner", [this](const AdNetworkClient::LoadResult& r) {
        // Tick has removed the finished load by now, so the guard above lets the retry through.
        // Each retry is a new load with the full wait and a new draw: at 3 seconds a load, a miss
        // at 3 is followed by an answer at 6.
        if (!r.filled) AutoLoad();
    });
}

bool OrreryClient::IsReady(const std::string& placement) {
    core_.Record("IsReady", {placement});
    return initialized_ && core_.Has(AdKind::Banner, placement);
}

void OrreryClient::LoadBanner(const std::string& placement, std::function<void()> onLoad,
                              std::function<void(const std::string& message)> onError) {
    core_.Record("LoadBanner", {placement});
    if (!initialized_) {
        // Posted, not called at once, so the caller hears of the error after LoadBanner has
        // returned, as with a real load.
        if (onError) core_.Post([onError] { onError("Orrery Ads is not initialized"); });
        return;
    }
    // Unlike AutoLoad this does not look for an ad that is ready or loading: each call makes its
    // own load, so each caller gets its own answer.
    core_.StockLoad(AdKind::Banner, placement,
                    [onLoad = std::move(onLoad),
                     onError = std::move(onError)](const AdNetworkClient::LoadResult& r) {
                        if (r.filled) {
                            if (onLoad) onLoad();
                        } else if (onError) {
                            onError(r.error);
                        }
                    });
}

void OrreryClient::ShowBanner(const std::string& placement, std::function<void()> onShow,
                              std::function<void()> onHide) {
    core_.Record("ShowBanner", {placement});
    // Not initialised or nothing ready: returns without calling onShow or keeping onHide.
    if (!initialized_ || !core_.Take(AdKind::Banner, placement)) return;
    core_.ShowBanner(placement, false);
    // Stored even when the callback is empty, because the entry itself is HideBanner's sign that
    // this placement is up.
    onHide_[placement] = std::move(onHide);
    if (onShow) core_.Post(std::move(onShow));
}

void OrreryClient::HideBanner(const std::string& placement) {
    core_.Record("HideBanner", {placement});
    auto it = onHide_.find(placement);
    if (it == onHide_.end()) return;
    core_.HideBanner(placement);
    // Moved out of the map before the entry is erased, and posted so that it runs after HideBanner
    // has returned.
    if (it->second) core_.Post(std::move(it->second));
    onHide_.erase(it);
    // Hidden, not destroyed: the placement stays filled for the next show.
    core_.SetReady(AdKind::Banner, placement, true);
}

// ---- IronSource ----

void IronSourceAgent::ReportAppStarted() {
    core_.Record("ReportAppStarted");
}

void IronSourceAgent::SetUseClientSideCallbacks(bool on) {
    core_.Record("SetUseClientSideCallbacks", {YesNo(on)});
}

std::string IronSourceAgent::GetAdvertiserId() {
    core_.Record("GetAdvertiserId");
    return "00000000-0000-0000-0000-000000000000";
}

void IronSourceAgent::ValidateIntegration() {
    core_.Record("ValidateIntegration");
}

void IronSourceAgent::SetUserId(const std::string& id) {
    core_.Record("SetUserId", {id});
}

// The first call starts the chain of rewarded loads; later ones are only recorded. Interstitials
// get no such start and wait for LoadInterstitial.
void IronSourceAgent::Init(const std::string& appKey) {
    core_.Record("Init", {appKey});
    if (initialized_) return;
    initialized_ = true;
    LoadRewardedVideo();
}

void IronSourceAgent::LoadRewardedVideo() {
    // Rewarded videos load by themselves after init and after each show, and again after a
    // load that did not fill.
    if (core_.Has(AdKind::Rewarded, kIronSourceRewarded) ||
        core_.Loading(AdKind::Rewarded, kIronSourceRewarded))
        return;
    core_.StockLoad(AdKind::Rewarded, kIronSourceRewarded,
                    [this](const AdNetworkClient::LoadResult& r) {
                        // The finished load is no longer pending, so the guard passes and a new
                        // load begins, until one fills.
                        if (!r.filled) LoadRewardedVideo();
                    });
}

bool IronSourceAgent::IsInterstitialReady() {
    core_.Record("IsInterstitialReady");
    return core_.Has(AdKind::Interstitial, kIronSourceInterstitial);
}

void IronSourceAgent::LoadInterstitial() {
    core_.Record("LoadInterstitial");
    if (!core_.Has(AdKind::Interstitial, kIronSourceInterstitial) &&
        !core_.Loading(AdKind::Interstitial, kIronSourceInterstitial))
        core_.StockLoad(AdKind::Interstitial, kIronSourceInterstitial);
}

// No callbacks are given, so nothing reloads afterwards: LoadInterstitial is needed before each
// further show.
void IronSourceAgent::ShowInterstitial() {
    core_.Record("ShowInterstitial");
    if (core_.Take(AdKind::Interstitial, kIronSourceInterstitial))
        core_.ShowFullScreen(AdKind::Interstitial, kIronSourceInterstitial, {});
}

bool IronSourceAgent::IsRewardedVideoAvailable() {
    core_.Record("IsRewardedVideoAvailable");
    return core_.Has(AdKind::Rewarded, kIronSourceRewarded);
}

void IronSourceAgent::ShowRewardedVideo() {
    core_.Record("ShowRewardedVideo");
    if (!core_.Take(AdKind::Rewarded, kIronSourceRewarded)) return;
    // `reward` stays empty: for this network a reward is seen only in the RewardedViewEvent
    // reports that the core sends.
    AdNetworkClient::ShowCallbacks cb;
    cb.closed = [this] {
        if (initialized_) LoadRewardedVideo();
    };
    core_.ShowFullScreen(AdKind::Rewarded, kIronSourceRewarded, std::move(cb));
}

void IronSourceAgent::OnApplicationPause(bool paused) {
    core_.Record("OnApplicationPause", {YesNo(paused)});
}

// ---- AppLovin ----

void AppLovinClient::SetSdkKey(const std::string& key) {
    core_.Record("SetSdkKey", {key});
}

void AppLovinClient::InitializeSdk() {
    core_.Record("InitializeSdk");
}

void AppLovinClient::SetTestAdsEnabled(const std::string& enabled) {
    core_.Record("SetTestAdsEnabled", {enabled});
}

void AppLovinClient::SetUnityAdListener(const std::string& objectName) {
    core_.Record("SetUnityAdListener", {objectName});
    listener_ = objectName;
}

void AppLovinClient::SetRewardedVideoUsername(const std::string& name) {
    core_.Record("SetRewardedVideoUsername", {name});
}

// For events raised inside a call from the game: posting them keeps the listener from being called
// back before that call has returned.
void AppLovinClient::Send(std::string event) {
    core_.Post([this, event = std::move(event)] { Emit(event); });
}

// Delivers at once, so it belongs in callbacks that Tick is already running. The event is listed
// in `events` even when there is no listener, no current world or no object of that name.
void AppLovinClient::Emit(const std::string& event) {
    events.push_back(event);
    if (listener_.empty() || !World::currentOrNull()) return;
    // The package reaches its listener by object name, as a message would.
    if (GameObject* g = GameObject::Find(listener_)) (void)CallByName(g, kEventMethod, Arg(event));
}

bool AppLovinClient::HasPreloadedInterstitial() {
    core_.Record("HasPreloadedInterstitial");
    return core_.Has(AdKind::Interstitial, kAppLovinZone);
}

// With an ad ready or loading this returns without an event, so a listener must not count on one
// LOADED per call.
void AppLovinClient::PreloadInterstitial() {
    core_.Record("PreloadInterstitial");
    if (core_.Has(AdKind::Interstitial, kAppLovinZone) ||
        core_.Loading(AdKind::Interstitial, kAppLovinZone))
        return;
    core_.StockLoad(
        AdKind::Interstitial, kAppLovinZone,
        [this](const AdNetworkClient::LoadResult& r) { Send(r.filled ? "LOADED" : "LOADFAILED"); });
}

void AppLovinClient::ShowInterstitial() {
    core_.Record("ShowInterstitial");
    if (!core_.Take(AdKind::Interstitial, kAppLovinZone)) {
        // The event is the same as for a show that fails in the core, and both arrive from the
        // queue, so the listener can treat them alike.
        Send("DISPLAYFAILEDINTER");
        return;
    }
    // The core delivers these from its hook: each event goes out there and then.
    AdNetworkClient::ShowCallbacks cb;
    cb.shown = [this] { Emit("DISPLAYEDINTER"); };
    cb.failed = [this](const std::string&) { Emit("DISPLAYFAILEDINTER"); };
    cb.closed = [this] { Emit("HIDDENINTER"); };
    core_.ShowFullScreen(AdKind::Interstitial, kAppLovinZone, std::move(cb));
}

bool AppLovinClient::IsIncentInterstitialReady() {
    core_.Record("IsIncentInterstitialReady");
    return core_.Has(AdKind::Rewarded, kAppLovinZone);
}

void AppLovinClient::LoadIncentInterstitial() {
    core_.Record("LoadIncentInterstitial");
    if (core_.Has(AdKind::Rewarded, kAppLovinZone) ||
        core_.Loading(AdKind::Rewarded, kAppLovinZone))
        return;
    core_.StockLoad(AdKind::Rewarded, kAppLovinZone, [this](const AdNetworkClient::LoadResult& r) {
        Send(r.filled ? "LOADEDREWARDED" : "LOADREWARDEDFAILED");
    });
}

void AppLovinClient::ShowRewardedInterstitial() {
    core_.Record("ShowRewardedInterstitial");
    if (!core_.Take(AdKind::Rewarded, kAppLovinZone)) {
        Send("DISPLAYFAILEDREWARDED");
        return;
    }
    AdNetworkClient::ShowCallbacks cb;
    cb.shown = [this] { Emit("VIDEOBEGAN"); };
    cb.failed = [this](const std::string&) { Emit("DISPLAYFAILEDREWARDED"); };
    cb.reward = [this] {
        // Amount and currency are read when the reward fires, not when the show starts. An amount
        // of 10 and the currency "coins" give REWARDAPPROVEDINFO|10|coins.
        Emit(fmt::format("REWARDAPPROVEDINFO|{}|{}", rewardAmount, rewardCurrency));
    };
    // Under CloseThenReward both of these go out before REWARDAPPROVEDINFO, so HIDDENREWARDED does
    // not mean that no reward will follow.
    cb.closed = [this] {
        Emit("VIDEOSTOPPED");
        Emit("HIDDENREWARDED");
    };
    core_.ShowFullScreen(AdKind::Rewarded, kAppLovinZone, std::move(cb));
}

void AppLovinClient::ShowAd(float x, float y) {
    core_.Record("ShowAd", {fmt::format("{}", x), fmt::format("{}", y)});
    // kTop is a marker compared exactly; any other y means not at the top, and x is only recorded.
    // Set before the branches below, so a banner still loading appears where the latest call put
    // it.
    bannerTop_ = y == kTop;
    // Already up: shown again at the new place, with no load and no event.
    if (bannerUp_) {
        core_.ShowBanner(kAppLovinZone, bannerTop_);
        return;
    }
    if (bannerLoad_) return;
    // Uses Load, not StockLoad, because the banner goes up as soon as it fills and is never kept
    // ready. Load does not run the callback itself, so this assignment cannot overwrite the 0 set
    // inside it.
    bannerLoad_ =
        core_.Load(AdKind::Banner, kAppLovinZone, [this](const AdNetworkClient::LoadResult& r) {
            // Cleared first, so a listener that answers LOADBANNERFAILED with ShowAd starts a new
            // load instead of being turned away.
            bannerLoad_ = 0;
            if (!r.filled) return Emit("LOADBANNERFAILED");
            bannerUp_ = true;
            core_.ShowBanner(kAppLovinZone, bannerTop_);
            Emit("DISPLAYEDBANNER");
        });
}

void AppLovinClient::HideAd() {
    core_.Record("HideAd");
    // Without this, a banner still loading would appear after it had been hidden. When no load is
    // pending the id is 0 and nothing is cancelled.
    core_.CancelLoad(bannerLoad_);
    bannerLoad_ = 0;
    if (bannerUp_) core_.HideBanner(kAppLovinZone);
    bannerUp_ = false;
}

}  // namespace engine
