/*
 * Runs a test script line by line against a live world: each line is split into words, matched to
 * a row of a command table, checked for its argument count and handed to that row's handler.
 * Handlers load scenes, step frames, feed input, set or check game state and drive ads. The first
 * failing handler records one message with file and line, and the run ends there. Clicks and calls
 * are parked and run by a hook at the start of the next frame. A frame budget and a log cursor are
 * shared across the commands and start afresh with each run.
 */
#include "app/script.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include <glm/geometric.hpp>

#include "app/lookup.h"
#include "platform/core/bounded_read.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/stop_signal.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/ad_networks.h"
#include "platform/services/ad_presenter.h"
#include "platform/services/services.h"
#include "platform/ui/widgets.h"

namespace app {

using engine::Arg;
using engine::GameObject;
using Token = ScriptRunner::Token;

namespace {

// Writes the two escapes that Tokenize reads back, so a value in a failure message has the form a
// script uses: a"b becomes "a\"b".
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Keeps the quotes of a quoted word, so a message tells the text "5" from the number 5.
std::string Show(const Token& t) {
    return t.quoted ? Quote(t.text) : t.text;
}

// A whole token as a number of type T ("+" allowed, nothing left over, finite).
template <class T>
std::optional<T> ParseNumber(const Token& t) {
    // A quoted word is never a number. That is what lets a script pass the text "5", or name a
    // scene called "3", without it turning into an int.
    if (t.quoted || t.text.empty()) return std::nullopt;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    // std::from_chars takes a leading minus but no plus, so the plus is stepped over first. A lone
    // "+" leaves an empty range, which from_chars refuses.
    if (*b == '+') ++b;
    T v{};
    auto [p, ec] = std::from_chars(b, e, v);
    // The pointer check refuses trailing characters: "1.5" read as an int stops at the dot with 1
    // parsed, and without the check it would pass as 1.
    if (ec != std::errc() || p != e) return std::nullopt;
    // from_chars accepts "inf" and "nan" for floating types. Letting those through would break
    // range tests such as the one in Axis, since every comparison with NaN is false.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(v)) return std::nullopt;
    return v;
}
std::optional<int> ParseInt(const Token& t) {
    return ParseNumber<int>(t);
}
std::optional<float> ParseFloat(const Token& t) {
    return ParseNumber<float>(t);
}

std::optional<bool> ParseBool(const Token& t) {
    if (t.quoted) return std::nullopt;
    if (t.text == "true") return true;
    if (t.text == "false") return false;
    return std::nullopt;
}

// An int, a float, true/false or a quoted text.
std::optional<Arg> ParseValue(const Token& t) {
    // The order decides the kind. Int is tried before float, so 5 is an int and 5.0 a float; a
    // whole number too large for int, such as 3000000000, falls through to float. An unquoted word
    // that is none of these has no value, which catches a text whose quotes were forgotten.
    if (t.quoted) return Arg(t.text);
    if (auto b = ParseBool(t)) return Arg(*b);
    if (auto i = ParseInt(t)) return Arg(*i);
    if (auto f = ParseFloat(t)) return Arg(*f);
    return std::nullopt;
}

const char* KindName(engine::MethodInfo::ArgKind k) {
    using K = engine::MethodInfo::ArgKind;
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when a kind is added.
    switch (k) {
        case K::None:
            return "no argument";
        case K::Int:
            return "an int";
        case K::Float:
            return "a float";
        case K::Bool:
            return "a bool";
        case K::Text:
            return "a text";
    }
    return "?";
}

// A static's value against an expected one; floats match to 3 decimals.
bool SameValue(const Arg& actual, const Arg& expected) {
    // The static's own kind picks the rule. A float static also accepts an int spelling, so 2
    // matches 2.0, and the difference must stay under 0.0005: 0.3333 matches 0.333 but not 0.334.
    if (auto f = std::get_if<float>(&actual)) {
        float e = 0;
        if (auto p = std::get_if<float>(&expected))
            e = *p;
        else if (auto i = std::get_if<int>(&expected))
            e = static_cast<float>(*i);
        else
            return false;
        return std::fabs(*f - e) < 5e-4f;
    }
    // For the other kinds the variant comparison wants the same alternative as well as the same
    // value, so an int static holding 5 does not match 5.0.
    return actual == expected;
}

// How a key reads back, kind included: 5, 1.5 (float), "text" or "no value".
std::string DescribePref(const engine::PrefStore& store, const std::string& key) {
    // Asked first because the probes below can't tell a missing key from one of another kind: both
    // answer with the default.
    if (!store.HasKey(key)) return "no value";
    // A getter answers its default for a key of another kind; two defaults tell the kind apart.
    if (int a = store.GetInt(key, 0); a == store.GetInt(key, 1)) return std::to_string(a);
    if (float a = store.GetFloat(key, 0.f); a == store.GetFloat(key, 1.f))
        return fmt::format("{} (float)", a);
    // Neither probe gave a steady answer, so the key is read as a text. A stored 7 answers 7 to
    // both int probes and stops above, while a stored text answers 0 and then 1 and gets here.
    return Quote(store.GetString(key));
}

// Fills the "found" half of a failed call with what could have been called. It climbs from each
// component's type through its bases, so inherited operations are listed too, and a name declared
// at two levels appears twice.
std::string MethodsOf(const GameObject* g) {
    std::string names;
    for (auto& c : g->components())
        for (const engine::TypeInfo* t = c->type(); t; t = t->Base())
            for (auto& m : t->methods) names += (names.empty() ? "" : ", ") + m.name;
    return names.empty() ? "none" : "none (it has " + names + ")";
}

// A field's value as the scene file writes it: references as paths, floats to float precision.
engine::json SceneJson(const engine::json& j) {
    if (j.is_object()) {
        // An object reference is saved as {"$handle": [a, b]}, which changes between runs and
        // can't be written in a script. It becomes the object's path; a handle that no longer
        // resolves, or resolves to something other than a GameObject, becomes null.
        auto it = j.find("$handle");
        if (it != j.end() && it->is_array() && it->size() == 2) {
            const engine::Handle h{(*it)[0].get<uint32_t>(), (*it)[1].get<uint32_t>()};
            auto* g = dynamic_cast<GameObject*>(engine::Object::Resolve(h));
            return g ? engine::json(g->transform()->path()) : engine::json(nullptr);
        }
        engine::json out = engine::json::object();
        for (auto& [k, v] : j.items()) out[k] = SceneJson(v);
        return out;
    }
    if (j.is_array()) {
        engine::json out = engine::json::array();
        for (auto& v : j) out.push_back(SceneJson(v));
        return out;
    }
    // A float widened to double carries noise: 0.1f reads as 0.10000000149011612. Printing it as a
    // float gives the shortest text, 0.1, and parsing that gives the number a scene file would
    // hold. It may come back as an integer, which SameJson allows for.
    if (j.is_number_float()) return engine::json::parse(fmt::format("{}", j.get<float>()));
    return j;
}

// Numbers match to 3 decimals (as expect-static's floats), everything else exactly.
bool SameJson(const engine::json& actual, const engine::json& expected) {
    // Both sides are compared as doubles, so 1 and 1.0 match whichever JSON number type each has.
    // This must come before the exact comparison at the end.
    if (actual.is_number() && expected.is_number())
        return std::fabs(actual.get<double>() - expected.get<double>()) < 5e-4;
    if (actual.is_array() && expected.is_array()) {
        if (actual.size() != expected.size()) return false;
        for (size_t i = 0; i < actual.size(); ++i)
            if (!SameJson(actual[i], expected[i])) return false;
        return true;
    }
    if (actual.is_object() && expected.is_object()) {
        // Equal sizes together with every actual key being present in the expected object mean the
        // key sets are the same, so an extra key on either side fails.
        if (actual.size() != expected.size()) return false;
        for (auto& [k, v] : actual.items())
            if (!expected.contains(k) || !SameJson(v, expected[k])) return false;
        return true;
    }
    return actual == expected;
}

}  // namespace

// One row of the command table. The argument counts are inclusive and leave out the command word
// itself; usage is quoted to the script's author when the count is wrong. A handler returns true
// to go on, or false once Fail has recorded why not.
struct ScriptRunner::Command {
    const char* name;
    const char* usage;
    size_t minArgs, maxArgs;
    bool (ScriptRunner::*run)(const std::vector<Token>&);
};

// Built once, on first use. Execute checks the counts in a row before calling its handler, so
// handlers index their arguments without checking the size; lowering a minimum here means guarding
// the matching index there. Only call and ad-show have an optional last argument, and both test
// for it.
const std::vector<ScriptRunner::Command>& ScriptRunner::Commands() {
    static const std::vector<Command> commands{
        {"load", "load SCENE", 1, 1, &ScriptRunner::Load},
        {"frames", "frames N", 1, 1, &ScriptRunner::Frames},
        {"wait", "wait SECONDS", 1, 1, &ScriptRunner::Wait},
        {"press", "press PATH", 1, 1, &ScriptRunner::Press},
        {"call", "call PATH OPERATION [ARG]", 2, 3, &ScriptRunner::Call},
        {"static", "static NAME VALUE", 2, 2, &ScriptRunner::Static},
        {"pref-int", "pref-int KEY VALUE", 2, 2, &ScriptRunner::PrefInt},
        {"pref-str", "pref-str KEY \"TEXT\"", 2, 2, &ScriptRunner::PrefStr},
        {"timescale", "timescale X", 1, 1, &ScriptRunner::TimeScale},
        {"axis", "axis NAME VALUE", 2, 2, &ScriptRunner::Axis},
        {"button", "button NAME down|up", 2, 2, &ScriptRunner::InputButton},
        {"expect-log", "expect-log \"TEXT\"", 1, 1, &ScriptRunner::ExpectLog},
        {"expect-no-log", "expect-no-log \"TEXT\"", 1, 1, &ScriptRunner::ExpectNoLog},
        {"expect-pref", "expect-pref KEY VALUE", 2, 2, &ScriptRunner::ExpectPref},
        {"expect-active", "expect-active PATH true|false", 2, 2, &ScriptRunner::ExpectActive},
        {"expect-text", "expect-text PATH \"TEXT\"", 2, 2, &ScriptRunner::ExpectText},
        {"expect-static", "expect-static NAME VALUE", 2, 2, &ScriptRunner::ExpectStatic},
        {"expect-timescale", "expect-timescale X", 1, 1, &ScriptRunner::ExpectTimeScale},
        {"expect-near", "expect-near PATH X Y Z TOLERANCE", 5, 5, &ScriptRunner::ExpectNear},
        {"expect-field", "expect-field PATH.field VALUE", 2, 2, &ScriptRunner::ExpectField},
        {"print-position", "print-position PATH", 1, 1, &ScriptRunner::PrintPosition},
        {"print-log", "print-log", 0, 0, &ScriptRunner::PrintLog},
        {"print-prefs", "print-prefs", 0, 0, &ScriptRunner::PrintPrefs},
        {"ad-show", "ad-show interstitial|rewarded|banner-top|banner-bottom NETWORK [PLACEMENT]", 2,
         3, &ScriptRunner::AdShow},
        {"ad-close", "ad-close", 0, 0, &ScriptRunner::AdClose},
        {"ad-state", "ad-state \"TEXT\"", 1, 1, &ScriptRunner::AdState},
    };
    return commands;
}

ScriptRunner::ScriptRunner(engine::World& world, engine::PrefStore& store, std::ostream& out,
                           std::ostream& err)
    : world_(world),
      store_(store),
      out_(out),
      err_(err),
      inputHook_(world_.AddFrameBeginHook([this] {
          // The parked input is moved to a local and the member cleared before it runs. It
          // therefore runs once, even if it makes another frame begin, and the explicit null
          // matters because a moved-from std::function is left in an unspecified state.
          if (input_) {
              auto f = std::move(input_);
              input_ = nullptr;
              f();
          }
      })) {}

ScriptRunner::~ScriptRunner() = default;

// Splits one line into words, dropping blanks and comments. On failure, error holds an "expected,
// found" phrase to which the caller adds file and line. An empty pair of quotes still yields a
// word, with empty text; an unquoted word always has at least one character.
bool ScriptRunner::Tokenize(std::string_view line, std::vector<Token>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    // Carriage return counts as blank, so a script saved with Windows line endings reads the same.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        if (space(line[i])) {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        Token t;
        if (line[i] == '"') {
            t.quoted = true;
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (line[i] == '\\') {
                    if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                        t.text += line[++i];
                        continue;
                    }
                    error = fmt::format("\\\" or \\\\ after a backslash, found {}",
                                        i + 1 < line.size() ? fmt::format("\\{}", line[i + 1])
                                                            : "the end of the line");
                    return false;
                }
                t.text += line[i];
            }
            if (!closed) {
                error = "a closing quote, found the end of the line";
                return false;
            }
            // A closing quote must be followed by a blank, a comment or the end of the line.
            // Otherwise "a"b would quietly become two words.
            if (i < line.size() && !space(line[i]) && line[i] != '#') {
                error = fmt::format("a space after the quoted text, found '{}'", line[i]);
                return false;
            }
        } else {
            // A '#' ends a word even without a blank before it: press A#B gives the words press
            // and A, and the rest is a comment. A path containing '#' has to be quoted.
            while (i < line.size() && !space(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    error = fmt::format("a quote only at the start of a word, found {}",
                                        std::string(line.substr(i)));
                    return false;
                }
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    return true;
}

// Returns 0 when every line passed, 1 when a line failed or a stop signal came, and 2 when the
// script could not be read. The message is kept in failure_ as well as written to the error
// stream.
int ScriptRunner::RunFile(const std::string& path) {
    std::string text, why;
    if (!engine::ReadBounded(path, kMaxScriptBytes, engine::ReadKind::Any, text, why)) {
        failure_ = path + ": cannot read the script (" + why + ")";
        err_ << failure_ << '\n';
        // A read that failed with a stop signal pending counts as a stopped run, with the same
        // code RunText gives, and not as an unreadable script.
        return engine::StopSignalled() ? 1 : 2;
    }
    return RunText(text, path);
}

int ScriptRunner::RunText(std::string_view text, const std::string& name) {
    file_ = name;
    failure_.clear();
    framesStepped_ = 0;
    // The cursor starts at the present end of the log, so the log checks don't match lines written
    // before this run.
    logCursor_ = engine::Log::Lines().size();
    line_ = 0;
    std::vector<Token> words;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        // Without a newline the rest of the text was the last line, so the view is emptied to end
        // the loop. A newline at the very end adds no extra line.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++line_;
        std::string error;
        if (!Tokenize(line, words, error)) {
            failure_ = fmt::format("{}:{}: {}", file_, line_, error);
            err_ << failure_ << '\n';
            return 1;
        }
        if (!words.empty() && !Execute(words)) return 1;
        // Checked after every command because Frames and Wait leave their loops on a stop signal
        // and still return true. Without this the script would carry on with the wait cut short.
        if (engine::StopSignalled()) {
            failure_ = fmt::format("{}:{}: stopped by a signal", file_, line_);
            err_ << failure_ << '\n';
            return 1;
        }
    }
    return 0;
}

// Charges a command's frames to the run's budget before any is stepped, so a request that is too
// long fails at once instead of after a long run.
bool ScriptRunner::TakeFrames(uint64_t frames) {
    // Compared by subtraction because a sum could wrap: Wait may pass UINT64_MAX. With a limit of
    // 1000 and 990 stepped, 10 more pass and 11 are refused.
    if (frames > frameLimit_ - framesStepped_)
        return Fail(fmt::format("at most {} frames in this run", frameLimit_),
                    fmt::format("{} more after {}", frames, framesStepped_));
    framesStepped_ += frames;
    return true;
}

// Returns false every time, so a handler can end with "return Fail(...)". An empty found leaves
// out the "found" part, for reasons from ResolveTarget that are passed on whole.
bool ScriptRunner::Fail(std::string expected, std::string found) {
    failure_ = found.empty() ? fmt::format("{}:{}: {}", file_, line_, expected)
                             : fmt::format("{}:{}: {}, found {}", file_, line_, expected, found);
    err_ << failure_ << '\n';
    return false;
}

// Needs at least one word; RunText skips blank and comment lines before calling it. A quoted first
// word matches no command.
bool ScriptRunner::Execute(const std::vector<Token>& words) {
    const Token& head = words.front();
    for (const Command& c : Commands()) {
        if (head.quoted || head.text != c.name) continue;
        const std::vector<Token> args(words.begin() + 1, words.end());
        if (args.size() < c.minArgs || args.size() > c.maxArgs)
            return Fail(fmt::format("\"{}\"", c.usage),
                        fmt::format("{} argument{}", args.size(), args.size() == 1 ? "" : "s"));
        return (this->*c.run)(args);
    }
    // This list is written by hand, apart from the table in Commands(), so a new command has to be
    // added in both places.
    return Fail(
        "a command (load, frames, wait, press, call, static, pref-int, pref-str, "
        "timescale, axis, button, expect-..., print-log, print-prefs, print-position, ad-show, "
        "ad-close, ad-state)",
        Show(head));
}

// Steps one frame with an action to run at its beginning, so the action lands inside a frame,
// before the rest of it. This frame is not charged to the budget in TakeFrames.
void ScriptRunner::StepWithInput(std::function<void()> input) {
    input_ = std::move(input);
    world_.Step(delta_);
    // Drops the action if the hook did not take it. Press and Call pass closures that refer to
    // their own locals, so one left behind for a later frame would write to variables that no
    // longer exist.
    input_ = nullptr;
}

// ---- commands ----

bool ScriptRunner::Load(const std::vector<Token>& a) {
    // A bare whole number is a build index and anything else a name. Quoting forces a name, since
    // ParseInt refuses quoted words.
    const auto index = ParseInt(a[0]);
    const engine::SceneRef ref = index ? engine::SceneRef(*index) : engine::SceneRef(a[0].text);
    if (!world_.sceneList().Find(ref))
        return Fail(fmt::format("scene {} in the scene list", Show(a[0])), "none");
    // The log length before the load tells whether the load wrote anything. If it did, its last
    // line is given as the reason; if not, an older, unrelated line is not blamed.
    const size_t before = engine::Log::Lines().size();
    if (world_.LoadScene(ref, engine::LoadSceneMode::Single)) return true;
    const auto& lines = engine::Log::Lines();
    return Fail(fmt::format("scene {} loaded", Show(a[0])),
                lines.size() > before ? Quote(lines.back().text) : "nothing loaded");
}

bool ScriptRunner::Frames(const std::vector<Token>& a) {
    const auto n = ParseInt(a[0]);
    if (!n || *n < 0) return Fail("a whole number of frames, 0 or more", Show(a[0]));
    if (!TakeFrames(static_cast<uint64_t>(*n))) return false;
    // The result of StepOrHold is ignored, so a frame held under a full-screen ad counts towards N
    // like any other. Wait treats held frames differently.
    for (int i = 0; i < *n && !engine::StopSignalled(); ++i)
        (void)engine::StepOrHold(world_, delta_);
    return true;
}

bool ScriptRunner::Wait(const std::vector<Token>& a) {
    const auto s = ParseFloat(a[0]);
    if (!s || *s < 0) return Fail("a number of seconds, 0 or more", Show(a[0]));
    // With a delta of zero the division below has no usable result, and the loop would never reach
    // its end time.
    if (delta_ <= 0) return Fail("a frame delta above 0", fmt::format("{}", delta_));
    // The microsecond taken off absorbs rounding. With a delta of 0.1, "wait 0.3" reads as the
    // float 0.300000012, which divided by 0.1 is just over 3 and would round up to 4 frames; less
    // the margin it is just under 3 and gives 3.
    const double end = world_.clock.unscaledTime + *s - 1e-6;
    const double frames = std::ceil(std::max(0.0, *s - 1e-6) / delta_);
    // Converting a double beyond the range of uint64_t is undefined, and a float argument can
    // reach about 3.4e38. Anything from 1e19 up is replaced by the largest count, for TakeFrames
    // to weigh against the limit.
    if (!TakeFrames(frames < 1e19 ? static_cast<uint64_t>(frames) : UINT64_MAX)) return false;
    // Frames under a full-screen ad do not move the world's clock, but they take their time.
    double held = 0;
    while (world_.clock.unscaledTime + held < end && !engine::StopSignalled())
        if (!engine::StepOrHold(world_, delta_)) held += delta_;
    return true;
}

// True means an ad is in the way and the failure is already recorded, so callers just return
// false. Fail itself returns false, hence the negation.
bool ScriptRunner::AdOver() {
    auto* presenter = engine::Services::Get<engine::AdPresenter>();
    if (!presenter || !presenter->up()) return false;
    // A person could not reach the game under it either.
    return !Fail("no full-screen ad over the game (ad-close first)", Quote(presenter->StateText()));
}

// Tests one condition at a time so the message names what stops the click, from a missing object
// to a button that is not interactable. Only then is a frame stepped with the click at its start.
bool ScriptRunner::Press(const std::vector<Token>& a) {
    if (AdOver()) return false;
    std::string why;
    GameObject* g = ResolveTarget(world_, a[0].text, why);
    if (!g) return Fail(why, "");
    auto* button = g->GetComponent<engine::Button>();
    if (!button) return Fail(fmt::format("a Button on {}", a[0].text), "none");
    if (!g->activeInHierarchy())
        return Fail(fmt::format("an active button at {}", a[0].text), "it inactive");
    if (!button->enabled())
        return Fail(fmt::format("an enabled button at {}", a[0].text), "it disabled");
    if (!button->interactable)
        return Fail(fmt::format("an interactable button at {}", a[0].text), "it not interactable");
    bool pressed = false;
    // The click runs later, when the frame begins, and the button could be destroyed by then. The
    // handle is resolved again at that moment, and if it finds nothing, pressed stays false and
    // the command fails.
    const engine::Handle h = button->handle();
    StepWithInput([&pressed, h] {
        if (auto* b = dynamic_cast<engine::Button*>(engine::Object::Resolve(h)))
            pressed = b->Press();
    });
    if (!pressed) return Fail(fmt::format("a click on {}", a[0].text), "it refused");
    return true;
}

bool ScriptRunner::Call(const std::vector<Token>& a) {
    if (AdOver()) return false;
    std::string why;
    GameObject* g = ResolveTarget(world_, a[0].text, why);
    if (!g) return Fail(why, "");
    const std::string& op = a[1].text;
    Arg arg;
    if (a.size() == 3) {
        const auto v = ParseValue(a[2]);
        if (!v)
            return Fail("an argument: an int, a float, true/false or a quoted text", Show(a[2]));
        arg = *v;
    }
    // The first component whose type knows the operation receives the call; later ones with the
    // same operation are not called. The handle is kept for the same reason as in Press.
    const engine::MethodInfo* method = nullptr;
    engine::Handle target;
    for (auto& c : g->components()) {
        const engine::TypeInfo* t = c->type();
        if (t && (method = t->FindMethod(op))) {
            target = c->handle();
            break;
        }
    }
    if (!method) {
        // SetActive belongs to the object and not to a component, so it is tried only when no
        // component offers an operation of that name. It insists on true or false: 1 is an int and
        // is refused.
        if (op != "SetActive")
            return Fail(fmt::format("an operation {} on {}", op, a[0].text), MethodsOf(g));
        if (!std::holds_alternative<bool>(arg))
            return Fail("SetActive with true or false", a.size() == 3 ? Show(a[2]) : "no argument");
        const engine::Handle obj = g->handle();
        StepWithInput([obj, arg] {
            if (auto* o = dynamic_cast<GameObject*>(engine::Object::Resolve(obj)))
                (void)engine::CallByName(o, "SetActive", arg);  // a bool: it cannot refuse
        });
        return true;
    }
    // The engine's own check, so a script line is taken as a button wired the same way would be.
    if (Arg converted; !method->Accept(arg, converted))
        return Fail(fmt::format("{} with {}", op, KindName(method->argKind)),
                    a.size() == 3 ? Show(a[2]) : "no argument");
    // Stays false both when the component is gone by the start of the frame and when Invoke turns
    // the call down; either one is reported as a refusal.
    bool called = false;
    StepWithInput([&called, method, target, arg] {
        if (engine::Object* o = engine::Object::Resolve(target)) called = method->Invoke(o, arg);
    });
    if (!called) return Fail(fmt::format("a call of {} on {}", op, a[0].text), "it refused");
    return true;
}

bool ScriptRunner::Static(const std::vector<Token>& a) {
    engine::StaticInfo* s = engine::Registry::Get().FindStatic(a[0].text);
    if (!s) return Fail(fmt::format("a registered static {}", a[0].text), "none");
    // The spelling fixes the kind before the static sees it: 1 is an int, 1.0 a float, "1" a text.
    // The setter then accepts or refuses that kind, and a refusal shows the current value as a
    // hint.
    const auto v = ParseValue(a[1]);
    if (!v) return Fail("a value: an int, a float, true/false or a quoted text", Show(a[1]));
    if (!s->set(*v))
        return Fail(fmt::format("a value of the kind of {} (now {})", a[0].text,
                                engine::ArgToString(s->get())),
                    Show(a[1]));
    return true;
}

bool ScriptRunner::PrefInt(const std::vector<Token>& a) {
    const auto v = ParseInt(a[1]);
    if (!v) return Fail("an int value", Show(a[1]));
    store_.SetInt(a[0].text, *v);
    return true;
}

bool ScriptRunner::PrefStr(const std::vector<Token>& a) {
    // Quotes are required so that 5 and "5" stay different kinds, the distinction ExpectPref makes
    // when it reads the key back.
    if (!a[1].quoted) return Fail("a quoted text", Show(a[1]));
    store_.SetString(a[0].text, a[1].text);
    return true;
}

bool ScriptRunner::TimeScale(const std::vector<Token>& a) {
    const auto v = ParseFloat(a[0]);
    // Zero is allowed and stops scaled time; a negative scale is refused.
    if (!v || *v < 0) return Fail("a time scale, 0 or more", Show(a[0]));
    world_.SetTimeScale(*v);
    return true;
}

// Like InputButton, this only sets the input state and steps no frame, so a later command has to
// step the world before the game can act on it.
bool ScriptRunner::Axis(const std::vector<Token>& a) {
    const auto v = ParseFloat(a[1]);
    if (!v || *v < -1.f || *v > 1.f) return Fail("an axis value from -1 to 1", Show(a[1]));
    engine::Input::SetAxis(a[0].text, *v);
    return true;
}

bool ScriptRunner::InputButton(const std::vector<Token>& a) {
    if (a[1].quoted || (a[1].text != "down" && a[1].text != "up"))
        return Fail("down or up", Show(a[1]));
    engine::Input::SetButton(a[0].text, a[1].text == "down");
    return true;
}

bool ScriptRunner::ExpectLog(const std::vector<Token>& a) {
    const auto& lines = engine::Log::Lines();
    // The log may have become shorter than the cursor; clamping keeps the subtraction below from
    // wrapping.
    logCursor_ = std::min(logCursor_, lines.size());
    for (size_t i = logCursor_; i < lines.size(); ++i)
        if (lines[i].text.find(a[0].text) != std::string::npos) {
            // The cursor jumps to the end of the log and not just past the match. If A and B were
            // both logged since the last check, expect-log "A" uses up B too, and a following
            // expect-log "B" fails unless B is logged again.
            logCursor_ = lines.size();
            return true;
        }
    const size_t n = lines.size() - logCursor_;
    return Fail(
        fmt::format("a log line containing {} since the previous expect-log", Quote(a[0].text)),
        n == 0 ? std::string("no lines")
               : fmt::format("{} other line{}, the last {}", n, n == 1 ? "" : "s",
                             Quote(lines.back().text)));
}

// Looks at the same stretch of log as ExpectLog but leaves the cursor where it is, so several of
// these can precede an expect-log and all see the same lines. Place it before that expect-log,
// which moves the cursor past them.
bool ScriptRunner::ExpectNoLog(const std::vector<Token>& a) {
    const auto& lines = engine::Log::Lines();
    logCursor_ = std::min(logCursor_, lines.size());
    for (size_t i = logCursor_; i < lines.size(); ++i)
        if (lines[i].text.find(a[0].text) != std::string::npos)
            return Fail(fmt::format("no log line containing {} since the previous expect-log",
                                    Quote(a[0].text)),
                        Quote(lines[i].text));
    return true;
}

bool ScriptRunner::ExpectPref(const std::vector<Token>& a) {
    // The expected value is written in the form DescribePref gives, and the two texts are
    // compared, so kind counts as well as value: 5 does not match a stored "5". A float key reads
    // back with " (float)" after it and matches neither form accepted here.
    std::string expected;
    if (a[1].quoted)
        expected = Quote(a[1].text);
    else if (const auto v = ParseInt(a[1]))
        expected = std::to_string(*v);
    else
        return Fail("an int or a quoted text", Show(a[1]));
    const std::string found = DescribePref(store_, a[0].text);
    if (found == expected) return true;
    return Fail(fmt::format("pref {} = {}", a[0].text, expected), found);
}

bool ScriptRunner::ExpectActive(const std::vector<Token>& a) {
    const auto want = ParseBool(a[1]);
    if (!want) return Fail("true or false", Show(a[1]));
    std::string why;
    GameObject* g = ResolveTarget(world_, a[0].text, why);
    if (!g) return Fail(why, "");
    // Compares the state in the hierarchy, so an object that is switched on under an inactive
    // parent counts as inactive. The message separates the two cases, since the cure for the
    // second lies with the parent.
    if (g->activeInHierarchy() == *want) return true;
    return Fail(fmt::format("{} {}", a[0].text, *want ? "active" : "inactive"),
                g->activeInHierarchy() ? "it active"
                : g->activeSelf()      ? "it inactive (a parent is inactive)"
                                       : "it inactive");
}

bool ScriptRunner::ExpectText(const std::vector<Token>& a) {
    std::string why;
    GameObject* g = ResolveTarget(world_, a[0].text, why);
    if (!g) return Fail(why, "");
    auto* t = g->GetComponent<engine::Text>();
    if (!t) return Fail(fmt::format("a Text on {}", a[0].text), "none");
    // An exact match of the whole text, whether or not the object is active; ExpectActive checks
    // that. The expected word may be unquoted if it has no blanks.
    if (t->text == a[1].text) return true;
    return Fail(fmt::format("{} showing {}", a[0].text, Quote(a[1].text)), Quote(t->text));
}

bool ScriptRunner::ExpectStatic(const std::vector<Token>& a) {
    engine::StaticInfo* s = engine::Registry::Get().FindStatic(a[0].text);
    if (!s) return Fail(fmt::format("a registered static {}", a[0].text), "none");
    const auto v = ParseValue(a[1]);
    if (!v) return Fail("a value: an int, a float, true/false or a quoted text", Show(a[1]));
    const Arg actual = s->get();
    if (SameValue(actual, *v)) return true;
    return Fail(fmt::format("{} = {}", a[0].text, engine::ArgToString(*v)),
                engine::ArgToString(actual));
}

bool ScriptRunner::ExpectTimeScale(const std::vector<Token>& a) {
    const auto v = ParseFloat(a[0]);
    if (!v) return Fail("a time scale", Show(a[0]));
    const float actual = world_.clock.timeScale;
    // The same 0.0005 margin as SameValue uses for floats.
    if (std::fabs(actual - *v) < 5e-4f) return true;
    return Fail(fmt::format("time scale {:.3f}", *v), fmt::format("{:.3f}", actual));
}

bool ScriptRunner::ExpectNear(const std::vector<Token>& a) {
    std::string why;
    GameObject* g = ResolveTarget(world_, a[0].text, why);
    if (!g) return Fail(why, "");
    // Holds X, Y, Z and then the tolerance, read from the four words after the path. Only the last
    // is barred from being negative.
    float v[4];
    for (int i = 0; i < 4; ++i) {
        const auto f = ParseFloat(a[1 + i]);
        if (!f || (i == 3 && *f < 0))
            return Fail(i == 3 ? "a tolerance, 0 or more" : "a coordinate", Show(a[1 + i]));
        v[i] = *f;
    }
    const glm::vec3 p = g->transform()->position();
    // Straight-line distance with height included, and the limit itself passes. An object at 1 0 0
    // checked against 1 0 0.3 is 0.3 away, so a tolerance of 0.5 passes and 0.2 fails.
    const float d = glm::length(p - glm::vec3(v[0], v[1], v[2]));
    if (d <= v[3]) return true;
    return Fail(fmt::format("{} within {} of {} {} {}", a[0].text, v[3], v[0], v[1], v[2]),
                fmt::format("{:.3f} {:.3f} {:.3f}, {:.3f} away", p.x, p.y, p.z, d));
}

// PATH.field: the last dot names the field. After "@Type" it is a field of that behaviour;
// after any other target, of the first behaviour of the object that has it.
bool ScriptRunner::ExpectField(const std::vector<Token>& a) {
    const std::string& spec = a[0].text;
    // Cutting at the last dot leaves earlier dots in the target: "A.b/C.speed" is the field speed
    // on A.b/C. A spec with nothing before or after that dot is refused, which also keeps
    // target.front() below valid.
    const size_t dot = spec.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == spec.size())
        return Fail("PATH.field", Show(a[0]));
    const std::string target = spec.substr(0, dot);
    const std::string fieldName = spec.substr(dot + 1);
    engine::json expected;
    if (a[1].quoted) {
        expected = a[1].text;
    } else {
        // Parsed with exceptions off, so a malformed value comes back as discarded and becomes a
        // normal failure. A quoted word skips the parser and is compared as a JSON string, which
        // is also how to write a reference, since SceneJson turns those into paths.
        expected = engine::json::parse(a[1].text, nullptr, false);
        if (expected.is_discarded())
            return Fail(
                "a value as a scene file writes it (a number, true/false, null, a quoted "
                "text, [..] or {..} without spaces)",
                Show(a[1]));
    }
    std::string why;
    GameObject* g = ResolveTarget(world_, target, why);
    if (!g) return Fail(why, "");
    const engine::TypeInfo* wanted = nullptr;
    // Only a bare "@Type" target narrows the search to components of that type or one derived from
    // it. For other targets wanted stays null and each component is considered in order.
    if (target.front() == '@' && target.find('.') == std::string::npos)
        wanted = engine::Registry::Get().Find(std::string_view(target).substr(1));
    for (auto& c : g->components()) {
        const engine::TypeInfo* t = c->type();
        if (!t || (wanted && !t->IsA(*wanted))) continue;
        for (const engine::FieldInfo* f : t->AllFields()) {
            if (f->name != fieldName) continue;
            const engine::SaveContext outside;
            const engine::json actual =
                SceneJson(f->write(static_cast<const engine::Object*>(c.get()), outside));
            // The first field found with this name settles the check. If its value differs the
            // command fails there, even if a later component has a field of the same name that
            // would match.
            if (SameJson(actual, expected)) return true;
            return Fail(fmt::format("{} = {}", spec, expected.dump()), actual.dump());
        }
    }
    return Fail(fmt::format("a field {} on {}", fieldName, target), "none");
}

bool ScriptRunner::PrintPosition(const std::vector<Token>& a) {
    std::string why;
    GameObject* g = ResolveTarget(world_, a[0].text, why);
    if (!g) return Fail(why, "");
    const glm::vec3 p = g->transform()->position();
    out_ << fmt::format("{:.3f} {:.3f} {:.3f}\n", p.x, p.y, p.z);
    // Flushed so the line is out before the next command runs, which keeps it in order with
    // messages on the error stream.
    out_.flush();
    return true;
}

// Prints the whole log and not just the part after the cursor, so lines from before this run
// appear too. The cursor doesn't move.
bool ScriptRunner::PrintLog(const std::vector<Token>&) {
    for (const engine::LogLine& l : engine::Log::Lines()) {
        const char* prefix = l.level == engine::LogLevel::Error     ? "Error: "
                             : l.level == engine::LogLevel::Warning ? "Warning: "
                                                                    : "";
        out_ << prefix << l.text << '\n';
    }
    out_.flush();
    return true;
}

bool ScriptRunner::PrintPrefs(const std::vector<Token>&) {
    // Uses the same form as ExpectPref's messages, so an int or text value shown here can be
    // copied into an expect-pref line.
    for (const std::string& k : store_.Keys())
        out_ << k << " = " << DescribePref(store_, k) << '\n';
    out_.flush();
    return true;
}

// ---- ads ----

bool ScriptRunner::AdShow(const std::vector<Token>& a) {
    auto* networks = engine::Services::Get<engine::AdNetworks>();
    if (!networks) return Fail("the ad networks service", "none");
    engine::AdNetworkClient* client = networks->FindClient(a[1].text);
    if (!client)
        return Fail(
            "a network (admob, audience, chartboost, startapp, orrery, ironsource, "
            "applovin)",
            Show(a[1]));
    const std::string placement = a.size() == 3 ? a[2].text : std::string("Default");
    const std::string& kind = a[0].text;
    if (kind == "banner-top" || kind == "banner-bottom") {
        // A banner is asked for without a result to check, so this succeeds once the network is
        // known; ad-state can check what shows.
        client->ShowBanner(placement, kind == "banner-top");
        return true;
    }
    if (kind != "interstitial" && kind != "rewarded")
        return Fail("interstitial, rewarded, banner-top or banner-bottom", Show(a[0]));
    // Through the network's own show, so its row decides as for the game (a show may fail).
    if (!client->ShowFullScreen(
            kind == "rewarded" ? engine::AdKind::Rewarded : engine::AdKind::Interstitial, placement,
            {}))
        return Fail(fmt::format("{} to show", a[1].text), "its show failed");
    return true;
}

bool ScriptRunner::AdClose(const std::vector<Token>&) {
    auto* presenter = engine::Services::Get<engine::AdPresenter>();
    if (!presenter || !presenter->up()) return Fail("a full-screen ad to close", "none up");
    // Close refuses while the ad's countdown is still running, so the message gives the time left;
    // a script can wait that long and try again.
    if (!presenter->Close())
        return Fail("an ad that can be closed",
                    fmt::format("its countdown at {:.2f} s", presenter->countdown()));
    return true;
}

bool ScriptRunner::AdState(const std::vector<Token>& a) {
    auto* presenter = engine::Services::Get<engine::AdPresenter>();
    const std::string state = presenter ? presenter->StateText() : "none";
    // Searching backwards from position 0 can only match at the start, so this is a prefix test: a
    // script names the part of the state it cares about and leaves out the rest. Without a
    // presenter the state is "none".
    if (state.rfind(a[0].text, 0) != 0)
        return Fail(fmt::format("the ad state to start with {}", Quote(a[0].text)), Quote(state));
    return true;
}

}  // namespace app
