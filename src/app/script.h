#pragma once
// The scripted driver: plays a text script against a world, one command a line, and checks
// expectations along the way. Used by `brawler --script FILE` and, in-process, by tests.
//
//   load SCENE                  scene by name or build index, single, at once
//   frames N                    N frames of the fixed frame delta
//   wait S                      frames until S seconds of unscaled (simulated) time have passed
//   press PATH                  click the button at PATH
//   call PATH OPERATION [ARG]   an operation by name on the object's behaviour that has it; ARG
//                               is taken as a wired button's is (one that takes none ignores it)
//   static NAME VALUE           set a registered static
//   pref-int KEY N, pref-str KEY "TEXT"
//   timescale X
//   axis NAME VALUE             a named input axis held at VALUE (-1 … 1) until set again
//   button NAME down|up         a named input button held or let go, from the next frame
//   expect-log "TEXT"           a log line containing TEXT since the previous expect-log
//   expect-no-log "TEXT"        no such line since the previous expect-log
//   expect-pref KEY VALUE, expect-active PATH true|false, expect-text PATH "TEXT",
//   expect-static NAME VALUE, expect-timescale X
//   expect-near PATH X Y Z TOL  the object's world position within TOL of (X, Y, Z)
//   expect-field PATH.field VALUE  a reflected field, compared as its scene-file JSON text
//                               (numbers to 3 decimals, references as paths)
//   print-log, print-prefs, print-position PATH (prints "x y z")
//   ad-show KIND NETWORK [PLACEMENT]  a network's ad through its client: interstitial,
//                               rewarded, banner-top or banner-bottom (placement "Default")
//   ad-close                    the Close button of the full-screen ad (fails while a rewarded
//                               video still counts down, or with none up)
//   ad-state "TEXT"             the presenter's state line starts with TEXT ("none",
//                               "interstitial Chartboost Default", "rewarded AppLovin default 3",
//                               then " banner:top:NETWORK" for each banner)
//
// While a full-screen ad is up the game stands still: frames and waits give their time to the
// ad (which closes itself after "autoCloseSeconds"), and press and call fail.
//
// PATH is "/Root/Child", "@Type" or "@Type.field" (see lookup.h). VALUE is an int, a float,
// true/false or a quoted text (\" and \\ escape). `#` outside quotes starts a comment.
//
// press and call act in the input phase of one frame they step, as a real click would: a scene
// load they ask for then happens at the end of that frame instead of destroying the caller while
// it runs.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/hooks.h"

namespace engine {
class World;
class PrefStore;
}  // namespace engine

namespace app {

class ScriptRunner {
  public:
    // `out` receives print-log and print-prefs, `err` the failure line.
    ScriptRunner(engine::World& world, engine::PrefStore& store, std::ostream& out,
                 std::ostream& err);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    void SetFrameDelta(float seconds) { delta_ = seconds; }
    // At most this many frames for `frames` and `wait` in one run (no limit by default): a
    // command that would step past it fails without stepping. The fuzzer bounds its runs so.
    void SetFrameLimit(uint64_t frames) { frameLimit_ = frames; }

    // Scripts are a few kilobytes; a longer input (/dev/zero) is refused before it runs.
    static constexpr size_t kMaxScriptBytes = 1 << 20;

    // Exit codes: 0 when the script ran to its end, 1 when a command or expectation failed or a
    // stop signal ended it, 2 when the file cannot be read or is longer than kMaxScriptBytes.
    int RunFile(const std::string& path);
    int RunText(std::string_view text, const std::string& name);

    // "<file>:<line>: <expected>, found <found>" of the last failure; empty after a pass.
    const std::string& failure() const { return failure_; }

    struct Token {
        std::string text;
        bool quoted = false;
    };
    // Splits a line into words and quoted texts, dropping a comment; false on a broken quote.
    [[nodiscard]] static bool Tokenize(std::string_view line, std::vector<Token>& out,
                                       std::string& error);

  private:
    struct Command;
    [[nodiscard]] bool Execute(const std::vector<Token>& words);
    [[nodiscard]] bool Fail(std::string expected, std::string found);
    // Counts frames against the frame limit; false (a failure) past it.
    [[nodiscard]] bool TakeFrames(uint64_t frames);
    void StepWithInput(std::function<void()> input);

    [[nodiscard]] bool Load(const std::vector<Token>& a);
    [[nodiscard]] bool Frames(const std::vector<Token>& a);
    [[nodiscard]] bool Wait(const std::vector<Token>& a);
    [[nodiscard]] bool Press(const std::vector<Token>& a);
    [[nodiscard]] bool Call(const std::vector<Token>& a);
    [[nodiscard]] bool Static(const std::vector<Token>& a);
    [[nodiscard]] bool PrefInt(const std::vector<Token>& a);
    [[nodiscard]] bool PrefStr(const std::vector<Token>& a);
    [[nodiscard]] bool TimeScale(const std::vector<Token>& a);
    [[nodiscard]] bool Axis(const std::vector<Token>& a);
    [[nodiscard]] bool InputButton(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectLog(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectNoLog(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectPref(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectActive(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectText(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectStatic(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectTimeScale(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectNear(const std::vector<Token>& a);
    [[nodiscard]] bool ExpectField(const std::vector<Token>& a);
    [[nodiscard]] bool PrintPosition(const std::vector<Token>& a);
    [[nodiscard]] bool PrintLog(const std::vector<Token>& a);
    [[nodiscard]] bool PrintPrefs(const std::vector<Token>& a);
    [[nodiscard]] bool AdShow(const std::vector<Token>& a);
    [[nodiscard]] bool AdClose(const std::vector<Token>& a);
    [[nodiscard]] bool AdState(const std::vector<Token>& a);
    // True, after a failure, when a full-screen ad is over the game.
    [[nodiscard]] bool AdOver();

    static const std::vector<Command>& Commands();

    engine::World& world_;
    engine::PrefStore& store_;
    std::ostream& out_;
    std::ostream& err_;
    float delta_ = 1.f / 60.f;
    uint64_t frameLimit_ = UINT64_MAX;
    uint64_t framesStepped_ = 0;  // by frames and wait in this run
    size_t logCursor_ = 0;
    // The input of the next frame, run by the frame-begin hook.
    std::function<void()> input_;
    engine::Subscription inputHook_;

    std::string file_;
    int line_ = 0;
    std::string failure_;
};

}  // namespace app
