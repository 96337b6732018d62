/*
 * Turns a line-based level description into objects, missions and objectives inside a base JSON
 * scene. Each line is split into words, options and gaps, then handed to a handler that builds
 * JSON into a member array and records the object's name and path. Settings such as materials,
 * enemy types, the hero path and the current place act on the lines after them, so they must come
 * first. Names in objectives, routes= options and the targets of with and set are resolved at the
 * end, once the whole text is read. Errors are collected with their line numbers and reading goes
 * on, so one run reports many.
 */
#include "level.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

namespace levelgen {
namespace {

// One input line after its comment is cut off. For "wall 0 0 10 0 brick h=4 gap=5:2" there are six
// words, one option (h) and one gap (5, 2).
struct Line {
    int number = 0;
    std::string raw;
    std::vector<size_t> offsets;                 // where each positional word starts in raw
    std::vector<std::string> words;              // the positional words
    std::map<std::string, std::string> options;  // key=value
    std::vector<std::pair<float, float>> gaps;   // gap=centre:width, in order
};

// Only Enemy and Checkpoint change how a name is treated: Name gives enemies a key of their own,
// and ObjectiveJson insists on a checkpoint first. The other kinds are just recorded.
enum class Kind { Checkpoint, Door, Enemy, Lasers, Laser, Solid, Look, Route };

// What a name in the text stands for: the scene path it will have once Finish has attached
// everything, and the line that claimed it, quoted when the name is used again.
struct Named {
    std::string path;
    Kind kind;
    int group = -1;  // enemies: their mission's group
    int line = 0;
};

struct Objective {
    std::string type;
    std::vector<std::string> names;
    std::string off;
    int line = 0;
};

struct Mission {
    int line = 0;
    std::vector<Objective> objectives;
};

struct glm_vec {
    float x, y, z;
};

json Vec(float x, float y, float z) {
    return json::array({x, y, z});
}

// One instance serves one text: the arrays and maps only grow while lines are read, and Run moves
// the result out at the end.
class Generator {
  public:
    Generator(std::string file, json& scene) : file_(std::move(file)), scene_(scene) {}

    Result Run(const std::string& text) {
        std::istringstream in(text);
        std::string raw;
        int n = 0;
        while (std::getline(in, raw)) {
            // Blank and comment lines are counted too, so the numbers in messages match the input
            // text.
            ++n;
            // The cut is made before splitting, so a # ends the line even inside JSON text. It
            // also means that no name can contain a #, which Name relies on for its enemy keys.
            if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
            Line l;
            l.number = n;
            // A line with a bad gap has already been reported and is dropped whole; it never
            // reaches Statement.
            if (!Split(raw, l)) continue;
            if (l.words.empty()) continue;
            Statement(l);
        }
        Finish();
        return std::move(result_);
    }

  private:
    // ---- reading -------------------------------------------------------------------------
    void Error(int line, const std::string& what) {
        result_.errors.push_back(fmt::format("{}:{}: {}", file_, line, what));
    }

    // Sorts the words of a line by shape: key=value goes to options, gap=centre:width to gaps, the
    // rest to words. A repeated option keeps its last value, while repeated gaps add up. Returns
    // false only for a malformed gap.
    bool Split(const std::string& raw, Line& l) {
        l.raw = raw;
        size_t at = 0;
        while (true) {
            at = raw.find_first_not_of(" \t\r", at);
            if (at == std::string::npos) break;
            // At the last word find_first_of gives npos; the min turns that into the end of the
            // text.
            const size_t end = std::min(raw.find_first_of(" \t\r", at), raw.size());
            const std::string w = raw.substr(at, end - at);
            const size_t start = at;
            at = end;
            const auto eq = w.find('=');
            // A JSON text after "with TYPE" is taken whole, never as options.
            if (eq == std::string::npos ||
                (!l.words.empty() && (l.words[0] == "with" || l.words[0] == "keymotion"))) {
                l.words.push_back(w);
                l.offsets.push_back(start);
                continue;
            }
            const std::string key = w.substr(0, eq), value = w.substr(eq + 1);
            if (key == "gap") {
                // The centre is a coordinate on the world axis the wall runs along, not a distance
                // from the wall's start.
                const auto colon = value.find(':');
                float c = 0, width = 0;
                if (colon == std::string::npos || !Number(value.substr(0, colon), c) ||
                    !Number(value.substr(colon + 1), width) || width <= 0) {
                    Error(l.number, fmt::format("gap \"{}\": expected centre:width", value));
                    return false;
                }
                l.gaps.push_back({c, width});
            } else {
                l.options[key] = value;
            }
        }
        return true;
    }

    static bool Number(const std::string& s, float& out) {
        if (s.empty()) return false;
        char* end = nullptr;
        out = std::strtof(s.c_str(), &end);
        // strtof stops at the first character it can't use, so "3m" ends early and is refused; the
        // whole word must be a number. Infinity and NaN parse but are refused here, which keeps
        // them out of the scene's JSON.
        return end == s.c_str() + s.size() && std::isfinite(out);
    }

    // The positional number `i` of a statement; false (said once) when it is not one.
    bool Num(const Line& l, size_t i, float& out) {
        // Word 0 is the statement itself, so index i is also the count of values needed so far.
        // "floor 0 0 10" fails at i = 4 with "expected 4 values, found 3".
        if (i >= l.words.size()) {
            Error(l.number, fmt::format("{}: expected {} values, found {}", l.words[0], i,
                                        l.words.size() - 1));
            return false;
        }
        if (!Number(l.words[i], out)) {
            Error(l.number, fmt::format("{}: \"{}\" is not a number", l.words[0], l.words[i]));
            return false;
        }
        return true;
    }

    // A malformed value is reported and the fallback used, so the caller still builds its object
    // and can't tell the two cases apart; the error list can.
    float Opt(const Line& l, const std::string& key, float fallback) {
        auto it = l.options.find(key);
        if (it == l.options.end()) return fallback;
        float v = 0;
        if (!Number(it->second, v)) {
            Error(l.number, fmt::format("{}=\"{}\" is not a number", key, it->second));
            return fallback;
        }
        return v;
    }

    // Flags are bare words and may stand at any position on the line.
    bool Has(const Line& l, const std::string& flag) const {
        return std::find(l.words.begin(), l.words.end(), flag) != l.words.end();
    }

    // Mission indices are read as floats and then narrowed: "3" gives 3, while "-1", "2.5" and
    // "100" are refused. The bound is checked before the cast.
    bool Int(const Line& l, size_t i, int& out) {
        float f = 0;
        if (!Num(l, i, f)) return false;
        if (f < 0 || f != std::floor(f) || f > 99) {
            Error(l.number,
                  fmt::format("{}: \"{}\" is not a mission index", l.words[0], l.words[i]));
            return false;
        }
        out = static_cast<int>(f);
        return true;
    }

    // Hands out a copy of the material's JSON, so objects already built keep their look when a
    // later material line reuses the name. An unknown name is reported here and callers just stop.
    std::optional<json> Material(const Line& l, size_t i) {
        if (i >= l.words.size()) {
            Error(l.number, fmt::format("{}: no material named", l.words[0]));
            return std::nullopt;
        }
        auto it = materials_.find(l.words[i]);
        if (it == materials_.end()) {
            Error(l.number, fmt::format("no material \"{}\" (add a material line)", l.words[i]));
            return std::nullopt;
        }
        return it->second;
    }

    // Claims a name for an object and makes it the target of the next with line. Enemies are keyed
    // as group#name, so "guard" may exist in groups 0 and 1 as "0#guard" and "1#guard"; other
    // names share one space across the level. A duplicate is reported, and the first owner and
    // lastNamed_ stay as they were.
    bool Name(const Line& l, const std::string& name, const std::string& path, Kind kind,
              int group = -1) {
        const std::string key = kind == Kind::Enemy ? fmt::format("{}#{}", group, name) : name;
        if (auto it = names_.find(key); it != names_.end()) {
            Error(l.number,
                  fmt::format("\"{}\" is named twice (first on line {})", name, it->second.line));
            return false;
        }
        names_[key] = {path, kind, group, l.number};
        lastNamed_ = path;
        return true;
    }

    // ---- building ------------------------------------------------------------------------
    json& Place() {
        // Objects that come before a place line go to a place called "World". The returned
        // reference points into places_ and holds only until SetPlace adds another entry, since
        // growing the array may move its elements.
        if (place_.empty()) SetPlace("World");
        return places_[placeIndex_.at(place_)];
    }
    // Makes a place current, creating it on first use. Naming an earlier place again reopens it,
    // so its contents may be spread over the text.
    void SetPlace(const std::string& name) {
        place_ = name;
        if (!placeIndex_.count(name)) {
            // Read before the push_back, so it is the index the new entry is about to get.
            placeIndex_[name] = places_.size();
            places_.push_back({{"name", name}, {"children", json::array()}});
        }
    }
    std::string PlacePath() const { return "/Level/Places/" + place_; }
    // Numbers objects per place and kind, from 1: "Floor1", "Floor2", and again "Floor1" in
    // another place. These names are not in names_, so objectives can't use them, but a set line
    // can reach them by path. Inserting a wall shifts the numbers of the walls after it, and with
    // them such paths.
    std::string Unnamed(const std::string& kind) {
        return fmt::format("{}{}", kind, ++counters_[place_ + "/" + kind]);
    }

    // The common building piece: c is the centre and s becomes the object's scale. The collider
    // and obstacle get no size of their own here. The MeshRenderer must stay the first component,
    // because WallLine removes it by index for hidden walls.
    static json Box(const std::string& name, glm_vec c, glm_vec s, const json& mat, bool collide,
                    bool obstacle, float yaw = 0.f, const std::string& mesh = "Cube") {
        json o = {{"name", name}, {"position", Vec(c.x, c.y, c.z)}};
        if (yaw != 0.f) o["rotation"] = Vec(0, yaw, 0);
        o["scale"] = Vec(s.x, s.y, s.z);
        json comps = json::array();
        comps.push_back({{"type", "MeshRenderer"}, {"mesh", mesh}, {"material", mat}});
        if (collide) comps.push_back({{"type", "BoxCollider"}});
        if (obstacle) comps.push_back({{"type", "NavMeshObstacle"}});
        o["components"] = comps;
        return o;
    }

    // An axis-aligned straight run from (x0, z0) to (x1, z1), cut at the gaps; calls `piece`
    // with each solid part's centre and length along the run.
    bool Run(const Line& l, float x0, float z0, float x1, float z1,
             const std::function<void(float cx, float cz, float length, bool alongX)>& piece,
             const std::function<void(float cx, float cz, float width, bool alongX)>& gap = {}) {
        // A run whose two ends are the same point counts as along x and has length zero, so it
        // yields no piece.
        const bool alongX = z0 == z1;
        if (!alongX && x0 != x1) {
            Error(l.number, fmt::format("{}: runs only along x or z (from {} {} to {} {})",
                                        l.words[0], x0, z0, x1, z1));
            return false;
        }
        // a is the end of what has been built so far and moves right with each gap; b is the far
        // end. Taking min and max lets the text give the two ends in either order.
        float a = alongX ? std::min(x0, x1) : std::min(z0, z1);
        const float b = alongX ? std::max(x0, x1) : std::max(z0, z1);
        auto gaps = l.gaps;
        // Pairs sort by centre first, so the gaps may be written in any order and the cut still
        // goes from one end to the other.
        std::sort(gaps.begin(), gaps.end());
        const float fixed = alongX ? z0 : x0;
        for (auto [c, w] : gaps) {
            const float g0 = c - w / 2, g1 = c + w / 2;
            // Because a already stands at the end of the gap before, one test catches both a gap
            // that sticks out of the run and one that overlaps its neighbour. The small tolerance
            // lets a gap touch an end despite rounding. Pieces made before a bad gap stay in the
            // scene; the error tells of them.
            if (g0 < a - 1e-4f || g1 > b + 1e-4f) {
                Error(l.number, fmt::format("{}: the gap {}:{} does not lie on it, or overlaps "
                                            "another",
                                            l.words[0], c, w));
                return false;
            }
            // Slivers under a millimetre-sized 0.001 are skipped, so a gap at the very end leaves
            // no paper-thin piece. A run from 0 to 10 with gap 4:2 gives a piece of length 3 at
            // 1.5, then the gap, then a piece of length 5 at 7.5.
            if (g0 - a > 1e-3f)
                piece(alongX ? (a + g0) / 2 : fixed, alongX ? fixed : (a + g0) / 2, g0 - a, alongX);
            if (gap) gap(alongX ? c : fixed, alongX ? fixed : c, w, alongX);
            a = g1;
        }
        if (b - a > 1e-3f)
            piece(alongX ? (a + b) / 2 : fixed, alongX ? fixed : (a + b) / 2, b - a, alongX);
        return true;
    }

    // Picks the handler by the first word. Mission and objective lines return before mission_ is
    // cleared; anything else ends the mission's block, so an objective after it is refused. Blank
    // and comment lines never get here and may stand between objectives.
    void Statement(const Line& l) {
        const std::string& what = l.words[0];
        if (what == "mission") return MissionLine(l);
        if (what == "kill" || what == "secure" || what == "rescue") return ObjectiveLine(l);
        mission_ = -1;  // an objective belongs to the mission statement just above it
        if (what == "hero") {
            // EnemyLine copies the path when it runs, so a hero line affects the enemies below it
            // and not those above.
            if (l.words.size() != 2) return Error(l.number, "hero: expected the hero's path");
            hero_ = l.words[1];
        } else if (what == "material") {
            float r, g, b;
            if (l.words.size() < 5 || !Num(l, 2, r) || !Num(l, 3, g) || !Num(l, 4, b))
                return Error(l.number, "material: expected NAME r g b");
            // The name picks the look (texture, roughness) of the renderer's material table.
            materials_[l.words[1]] = {{"color", json::array({r, g, b, Opt(l, "a", 1.f)})},
                                      {"name", l.words[1]}};
        } else if (what == "enemytype") {
            if (l.words.size() < 3)
                return Error(l.number,
                             "enemytype: expected TEMPLATE and the behaviours aiming "
                             "at the hero");
            // A later line for the same template replaces the whole entry; enemies already built
            // keep the behaviours they got.
            EnemyType t;
            t.targets.assign(l.words.begin() + 2, l.words.end());
            if (auto it = l.options.find("patrol"); it != l.options.end()) t.patrol = it->second;
            enemyTypes_[l.words[1]] = t;
        } else if (what == "ontouch") {
            if (l.words.size() < 3 || l.words.size() > 4)
                return Error(l.number, "ontouch: expected TARGET METHOD [ARG]");
            // Replaces any earlier ontouch; lasers take the value that holds when their own line
            // is read.
            onTouch_ = {{"target", l.words[1]}, {"method", l.words[2]}};
            if (l.words.size() == 4) {
                float v;
                // An argument that is a number in full is stored as one, otherwise as text, so "5"
                // becomes 5.0 and "5s" stays a string.
                if (Number(l.words[3], v))
                    onTouch_["arg"] = v;
                else
                    onTouch_["arg"] = l.words[3];
            }
        } else if (what == "place") {
            if (l.words.size() != 2) return Error(l.number, "place: expected a name");
            SetPlace(l.words[1]);
        } else if (what == "floor") {
            FloorLine(l);
        } else if (what == "wall" || what == "bars") {
            WallLine(l, what == "bars");
        } else if (what == "stairs") {
            StairsLine(l);
        } else if (what == "block") {
            BlockLine(l);
        } else if (what == "deco") {
            DecoLine(l);
        } else if (what == "lamp") {
            LampLine(l);
        } else if (what == "arrow") {
            ArrowLine(l);
        } else if (what == "door") {
            DoorLine(l);
        } else if (what == "start") {
            StartLine(l);
        } else if (what == "checkpoint") {
            CheckpointLine(l);
        } else if (what == "route") {
            RouteLine(l);
        } else if (what == "enemy") {
            EnemyLine(l);
        } else if (what == "laser") {
            LaserLine(l);
        } else if (what == "set") {
            // Kept for Finish, because the path may name an object that a later line makes, or a
            // component that a with line adds.
            sets_.push_back(l);
        } else if (what == "keymotion") {
            if (l.words.size() < 2) return Error(l.number, "keymotion: expected TYPE [JSON]");
            // With exceptions turned off, the parser marks bad text as discarded instead of
            // throwing, so it ends as a normal error with a line number.
            json fields =
                l.words.size() > 2 ? json::parse(Rest(l, 2), nullptr, false) : json::object();
            if (fields.is_discarded() || !fields.is_object())
                return Error(l.number, "keymotion: the fields are not a JSON object");
            // Written after parsing, so the type from the line wins over a "type" inside the JSON.
            fields["type"] = l.words[1];
            keyMotion_.push_back(fields);
        } else if (what == "with") {
            WithLine(l);
        } else if (what == "prop") {
            PropLine(l);
        } else if (what == "wave") {
            WaveLine(l);
        } else if (what == "pointer") {
            PointerLine(l);
        } else {
            Error(l.number, fmt::format("unknown statement \"{}\"", what));
        }
    }

    void FloorLine(const Line& l) {
        float x0, z0, x1, z1;
        if (!Num(l, 1, x0) || !Num(l, 2, z0) || !Num(l, 3, x1) || !Num(l, 4, z1)) return;
        auto mat = Material(l, 5);
        if (!mat) return;
        // y is the height of the walking surface: the slab is 0.2 thick and centred 0.1 below it,
        // so y=0 fills -0.2 to 0.
        const float y = Opt(l, "y", 0.f);
        const float sx = std::abs(x1 - x0), sz = std::abs(z1 - z0);
        if (sx <= 0 || sz <= 0) return Error(l.number, "floor: the rectangle is empty");
        json o = Box(Unnamed("Floor"), {(x0 + x1) / 2, y - 0.1f, (z0 + z1) / 2}, {sx, 0.2f, sz},
                     *mat, true, false);
        // The ground around the places: something to stand on, nowhere to walk to.
        if (!Has(l, "offmesh"))
            o["components"].push_back({{"type", "NavMeshSurface"}, {"size", Vec(1, 1, 1)}});
        Place()["children"].push_back(o);
    }

    // Steps to look at and, under them, one ramp to walk: a rigid body slides up a slope where
    // it would catch on a step's edge.
    void StairsLine(const Line& l) {
        float x0, z0, x1, z1;
        if (l.words.size() < 2) return Error(l.number, "stairs: expected a name");
        if (!Num(l, 2, x0) || !Num(l, 3, z0) || !Num(l, 4, x1) || !Num(l, 5, z1)) return;
        auto mat = Material(l, 6);
        if (!mat) return;
        const float rise = Opt(l, "rise", 1.f), y = Opt(l, "y", 0.f);
        const auto up = l.options.find("up");
        // The stairs are built climbing along local +z and then turned, so the direction names are
        // yaws: n faces +z and e faces +x.
        static const std::map<std::string, float> kYaw = {
            {"n", 0.f}, {"e", 90.f}, {"s", 180.f}, {"w", -90.f}};
        if (up == l.options.end() || !kYaw.count(up->second))
            return Error(l.number, "stairs: up= is one of n, e, s, w (the way they climb)");
        const float yaw = kYaw.at(up->second);
        const bool alongZ = up->second == "n" || up->second == "s";
        // Run is the extent in the climbing direction and width the one across it, so the same
        // rectangle gives different stairs for n and for e.
        const float run = alongZ ? std::abs(z1 - z0) : std::abs(x1 - x0);
        const float width = alongZ ? std::abs(x1 - x0) : std::abs(z1 - z0);
        if (run <= 0 || width <= 0 || rise <= 0)
            return Error(l.number, "stairs: the rectangle or the rise is empty");
        const std::string name = l.words[1];
        // The name is claimed after the checks above, so a refused line doesn't take it.
        if (!Name(l, name, PlacePath() + "/" + name, Kind::Solid)) return;
        // Aims at steps 0.2 high unless steps= says otherwise: a rise of 1 gives 5. The floor of 1
        // keeps the divisions below valid for a very low rise or steps=0.
        const int steps = std::max(1, static_cast<int>(std::round(Opt(l, "steps", rise / 0.2f))));
        json o = {{"name", name},
                  {"position", Vec((x0 + x1) / 2, y, (z0 + z1) / 2)},
                  {"rotation", Vec(0, yaw, 0)}};
        json kids = json::array();
        for (int i = 0; i < steps; ++i) {
            // Local z climbs: step i runs from its front edge to the top's end.
            const float h = rise * (i + 1) / steps, depth = run * (steps - i) / steps;
            kids.push_back(Box(fmt::format("Step{}", i), {0, h / 2, run / 2 - depth / 2},
                               {width, h, depth}, *mat, false, false));
        }
        // The ramp is the diagonal of the stairs, so its length is the hypotenuse: rise 1 over run
        // 4 gives about 4.12 at 14 degrees.
        const float slope = std::atan2(rise, run), length = std::hypot(rise, run);
        // The ramp's centre is lowered by about half its thickness, so that its upper face rather
        // than its middle follows the line from foot to top. The negative x rotation lifts the +z
        // end, where the highest step is. The steps themselves have no collider; this is what
        // bodies touch.
        json ramp = {{"name", "Ramp"},
                     {"position", Vec(0, rise / 2 - 0.1f * std::cos(slope), 0)},
                     {"rotation", Vec(-slope * 180.f / 3.14159265f, 0, 0)},
                     {"scale", Vec(width, 0.2f, length)}};
        ramp["components"] = json::array(
            {{{"type", "BoxCollider"}}, {{"type", "NavMeshSurface"}, {"size", Vec(1, 1, 1)}}});
        kids.push_back(ramp);
        o["children"] = kids;
        Place()["children"].push_back(o);
    }

    void WallLine(const Line& l, bool bars) {
        float x0, z0, x1, z1;
        if (!Num(l, 1, x0) || !Num(l, 2, z0) || !Num(l, 3, x1) || !Num(l, 4, z1)) return;
        auto mat = Material(l, 5);
        if (!mat) return;
        // y is the foot of the wall and h its height above that. Bars are lower by default than
        // walls.
        const float h = Opt(l, "h", bars ? 3.f : 3.5f), t = Opt(l, "t", bars ? 0.12f : 0.3f);
        const float y = Opt(l, "y", 0.f);
        // This reference stays good during the run because the callbacks add children and counters
        // but never a new place.
        json& children = Place()["children"];
        // The return value isn't needed: Run has already reported what was wrong.
        Run(
            l, x0, z0, x1, z1,
            [&](float cx, float cz, float len, bool alongX) {
                const glm_vec size = alongX ? glm_vec{len, h, t} : glm_vec{t, h, len};
                if (!bars) {
                    json wall = Box(Unnamed("Wall"), {cx, y + h / 2, cz}, size, *mat, true, true);
                    // The world's edge: felt, not seen.
                    if (Has(l, "hidden")) wall["components"].erase(0);
                    children.push_back(wall);
                    return;
                }
                children.push_back(BarsRun(Unnamed("Bars"), cx, y, cz, len, h, alongX, *mat));
            },
            [&](float cx, float cz, float w, bool alongX) {
                // A lintel over a doorway keeps the wall's line.
                if (bars || w > 3.5f || h <= 3.f) return;
                // The lintel fills the wall from 2.8 up to h: for h = 3.5 it is 0.7 tall and
                // centred at y + 3.15. Unlike the wall pieces it is no NavMesh obstacle, as
                // walkers are meant to pass below.
                const glm_vec size = alongX ? glm_vec{w, h - 2.8f, t} : glm_vec{t, h - 2.8f, w};
                children.push_back(Box(Unnamed("Lintel"), {cx, y + 2.8f + (h - 2.8f) / 2, cz}, size,
                                       *mat, true, false));
            });
    }

    // One collider and obstacle for the run, looks from upright bars and two rails.
    json BarsRun(const std::string& name, float cx, float y, float cz, float len, float h,
                 bool alongX, const json& mat) {
        // The origin lies on the ground in the middle of the run, and the bars are laid out along
        // local x; a run along z is the same thing turned by 90 degrees. The parent has no scale,
        // so the collider and the obstacle are given their size outright.
        json o = {{"name", name}, {"position", Vec(cx, y, cz)}};
        if (!alongX) o["rotation"] = Vec(0, 90, 0);
        o["components"] = json::array(
            {{{"type", "BoxCollider"}, {"size", Vec(len, h, 0.12f)}, {"center", Vec(0, h / 2, 0)}},
             {{"type", "NavMeshObstacle"},
              {"size", Vec(len, h, 0.12f)},
              {"center", Vec(0, h / 2, 0)}}});
        json kids = json::array();
        // Bars stand about 0.3 apart, with the spacing stretched so that both ends get one. A
        // length of 3 gives count 10 and thus 11 bars, from -1.5 to 1.5. At least 1 avoids
        // dividing by zero on a very short run.
        const int count = std::max(1, static_cast<int>(std::round(len / 0.3f)));
        for (int i = 0; i <= count; ++i) {
            const float x = -len / 2 + len * i / count;
            kids.push_back(
                Box(fmt::format("Bar{}", i), {x, h / 2, 0}, {0.05f, h, 0.05f}, mat, false, false));
        }
        for (float ry : {0.15f, h - 0.1f})
            kids.push_back(Box(ry < 1 ? "RailLow" : "RailHigh", {0, ry, 0}, {len, 0.1f, 0.08f}, mat,
                               false, false));
        o["children"] = kids;
        return o;
    }

    void BlockLine(const Line& l) {
        float x0, z0, x1, z1;
        if (l.words.size() < 2) return Error(l.number, "block: expected a name");
        if (!Num(l, 2, x0) || !Num(l, 3, z0) || !Num(l, 4, x1) || !Num(l, 5, z1)) return;
        auto mat = Material(l, 6);
        if (!mat) return;
        // y is the block's underside; the box is centred half its height above it.
        const float h = Opt(l, "h", 1.f), y = Opt(l, "y", 0.f);
        const std::string name = l.words[1];
        if (!Name(l, name, PlacePath() + "/" + name, Kind::Solid)) return;
        Place()["children"].push_back(Box(name, {(x0 + x1) / 2, y + h / 2, (z0 + z1) / 2},
                                          {std::abs(x1 - x0), h, std::abs(z1 - z0)}, *mat, true,
                                          true, Opt(l, "yaw", 0.f)));
        // The corners are ordered first, since Windows takes x0 and z0 as the low side when it
        // picks a face and counts columns.
        if (auto w = l.options.find("windows"); w != l.options.end())
            Windows(l, name, std::min(x0, x1), std::min(z0, z1), std::max(x0, x1), std::max(z0, z1),
                    y, h, w->second);
    }

    // Rows of windows on the named faces of a house (n, e, s, w), looks only.
    void Windows(const Line& l, const std::string& house, float x0, float z0, float x1, float z1,
                 float y, float h, const std::string& faces) {
        auto glass = materials_.find("glass");
        if (glass == materials_.end())
            return Error(l.number, "windows= needs a material named \"glass\"");
        // The count runs on over all the faces, so the window names of one house stay distinct.
        int n = 0;
        for (char f : faces) {
            if (std::string("nesw").find(f) == std::string::npos)
                return Error(l.number, fmt::format("windows=\"{}\": faces are n, e, s, w", faces));
            const bool alongX = f == 'n' || f == 's';
            const float from = alongX ? x0 : z0, to = alongX ? x1 : z1;
            // n and s are the high and low z sides, e and w the high and low x sides. A pane is
            // 0.05 thick and centred 0.03 outside the wall, so its front stands clear of the
            // wall's surface and doesn't flicker against it.
            const float at = f == 'n'   ? z1 + 0.03f
                             : f == 's' ? z0 - 0.03f
                             : f == 'e' ? x1 + 0.03f
                                        : x0 - 0.03f;
            // One column per full 3 units, centred in equal shares of the face. A face of 10 gets
            // 3, at about 1.67, 5 and 8.33 from its start; one shorter than 3 gets none.
            const int columns = static_cast<int>((to - from) / 3.f);
            // Rows start 1.8 above the foot and repeat every 3 while at least 1 is left above the
            // pane's centre. A house 7 high gets rows at 1.8 and 4.8; the next, at 7.8, would be
            // above the roof.
            for (float wy = y + 1.8f; wy + 1.f < y + h; wy += 3.f)
                for (int c = 0; c < columns; ++c) {
                    const float along = from + (to - from) * (c + 0.5f) / columns;
                    const glm_vec pos = alongX ? glm_vec{along, wy, at} : glm_vec{at, wy, along};
                    const glm_vec size =
                        alongX ? glm_vec{1.2f, 1.4f, 0.05f} : glm_vec{0.05f, 1.4f, 1.2f};
                    Place()["children"].push_back(Box(fmt::format("{}Window{}", house, ++n), pos,
                                                      size, glass->second, false, false));
                }
        }
    }

    void DecoLine(const Line& l) {
        float x, y, z, sx, sy, sz;
        if (l.words.size() < 2) return Error(l.number, "deco: expected a name");
        if (!Num(l, 2, x) || !Num(l, 3, y) || !Num(l, 4, z) || !Num(l, 5, sx) || !Num(l, 6, sy) ||
            !Num(l, 7, sz))
            return;
        auto mat = Material(l, 8);
        if (!mat) return;
        std::string mesh = "Cube";
        if (auto it = l.options.find("mesh"); it != l.options.end()) mesh = it->second;
        const std::string name = l.words[1];
        if (!Name(l, name, PlacePath() + "/" + name, Kind::Look)) return;
        // Decoration gets neither collider nor obstacle, so bodies and walkers pass through it.
        // Its position is the centre of the mesh, not its foot.
        json o = Box(name, {x, y, z}, {sx, sy, sz}, *mat, false, false, Opt(l, "yaw", 0.f), mesh);
        // Shown later by the level's own logic (a scripted scene's content).
        if (Has(l, "off")) o["active"] = false;
        Place()["children"].push_back(o);
    }

    void LampLine(const Line& l) {
        float x, y, z;
        if (!Num(l, 1, x) || !Num(l, 2, y) || !Num(l, 3, z)) return;
        auto mat = Material(l, 4);
        if (!mat) return;
        // The light takes the colour of the bulb's material, so the two match without being given
        // twice.
        json color = (*mat)["color"];
        json o = {{"name", Unnamed("Lamp")}, {"position", Vec(x, y, z)}};
        o["components"] = json::array({{{"type", "Light"},
                                        {"lightType", "Point"},
                                        {"color", color},
                                        {"intensity", Opt(l, "intensity", 1.2f)},
                                        {"range", Opt(l, "range", 9.f)}}});
        o["children"] =
            json::array({Box("Bulb", {0, 0, 0}, {0.35f, 0.15f, 0.35f}, *mat, false, false)});
        if (Has(l, "blink")) o["components"].push_back({{"type", "Flickering light Blink"}});
        Place()["children"].push_back(o);
    }

    void ArrowLine(const Line& l) {
        float x, z, yaw;
        if (!Num(l, 1, x) || !Num(l, 2, z) || !Num(l, 3, yaw)) return;
        auto mat = Material(l, 4);
        if (!mat) return;
        json o = {{"name", Unnamed("Arrow")},
                  {"position", Vec(x, 0.02f, z)},
                  {"rotation", Vec(0, yaw, 0)}};
        // The two bars form a chevron pointing along local +z. Each is 0.85 long at 45 degrees, so
        // it reaches about 0.3 sideways from x = -0.3 or 0.3, and the tips meet near x = 0, z =
        // 0.3.
        o["children"] = json::array(
            {Box("Left", {-0.3f, 0, 0}, {0.22f, 0.02f, 0.85f}, *mat, false, false, 45.f),
             Box("Right", {0.3f, 0, 0}, {0.22f, 0.02f, 0.85f}, *mat, false, false, -45.f)});
        Place()["children"].push_back(o);
    }

    void DoorLine(const Line& l) {
        float x0, z0, x1, z1;
        if (l.words.size() < 2) return Error(l.number, "door: expected a name");
        if (!Num(l, 2, x0) || !Num(l, 3, z0) || !Num(l, 4, x1) || !Num(l, 5, z1)) return;
        auto mat = Material(l, 6);
        if (!mat) return;
        const std::string name = l.words[1];
        // Doors hang under Props whatever the current place is, so their path doesn't depend on it
        // and objectives can switch them off by name.
        if (!Name(l, name, "/Level/Props/" + name, Kind::Door)) return;
        const float h = Opt(l, "h", 3.f);
        const bool alongX = z0 == z1;
        if (!alongX && x0 != x1) return Error(l.number, "door: a door stands along x or along z");
        const float len = alongX ? std::abs(x1 - x0) : std::abs(z1 - z0);
        if (Has(l, "bars")) {
            // A barred door is the same construction as a run of bars, standing on y = 0.
            props_.push_back(BarsRun(name, (x0 + x1) / 2, 0, (z0 + z1) / 2, len, h, alongX, *mat));
            return;
        }
        props_.push_back(Box(name, {(x0 + x1) / 2, h / 2, (z0 + z1) / 2},
                             alongX ? glm_vec{len, h, 0.25f} : glm_vec{0.25f, h, len}, *mat, true,
                             true));
    }

    void StartLine(const Line& l) {
        int i;
        float x, z;
        if (!Int(l, 1, i) || !Num(l, 2, x) || !Num(l, 3, z)) return;
        if (starts_.count(i)) return Error(l.number, fmt::format("start {} is given twice", i));
        // The name must match the path "/Level/StartPoints/playerpos{i}" that Finish hands to the
        // controller.
        starts_[i] = {{"name", fmt::format("playerpos{}", i)},
                      {"position", Vec(x, Opt(l, "y", 0.f), z)},
                      {"rotation", Vec(0, Opt(l, "yaw", 0.f), 0)}};
    }

    void CheckpointLine(const Line& l) {
        float x, z;
        if (l.words.size() < 2) return Error(l.number, "checkpoint: expected a name");
        if (!Num(l, 2, x) || !Num(l, 3, z)) return;
        const std::string name = l.words[1];
        if (!Name(l, name, "/Level/Checkpoints/" + name, Kind::Checkpoint)) return;
        const float s = Opt(l, "size", 3.f);
        // The level may style its checkpoints with a material called "marker", given above this
        // line; without one a fixed colour is used.
        const json marker = materials_.count("marker")
                                ? materials_["marker"]
                                : json{{"color", {1, 0.8, 0.1, 1}}, {"name", "marker"}};
        // Checkpoints begin switched off; nothing in this generator turns one on.
        json o = {{"name", name}, {"active", false}, {"position", Vec(x, Opt(l, "y", 0.f), z)}};
        // The trigger is centred 1 above the origin and 2 high, so it reaches from the ground to
        // 2, over the square that the marker shows.
        o["components"] = json::array({{{"type", "CheckPoint"}},
                                       {{"type", "BoxCollider"},
                                        {"isTrigger", true},
                                        {"size", Vec(s, 2, s)},
                                        {"center", Vec(0, 1, 0)}}});
        json kids =
            json::array({Box("Marker", {0, 0.03f, 0}, {s, 0.05f, s}, marker, false, false),
                         // Seen over the walls: the way to go.
                         Box("Beacon", {0, 5, 0}, {0.12f, 10, 0.12f}, marker, false, false)});
        if (Has(l, "key")) {
            json key = {{"name", "Key"}, {"position", Vec(0, 1.1f, 0)}};
            key["children"] = json::array(
                {Box("Bow", {0, 0.25f, 0}, {0.32f, 0.32f, 0.08f}, marker, false, false, 0,
                     "Sphere"),
                 Box("Shaft", {0, -0.15f, 0}, {0.08f, 0.6f, 0.08f}, marker, false, false),
                 Box("Bit", {0.1f, -0.38f, 0}, {0.2f, 0.1f, 0.08f}, marker, false, false)});
            // Copies the behaviours collected so far, so keymotion lines have to come before the
            // checkpoint.
            key["components"] = keyMotion_;
            kids.push_back(key);
        }
        o["children"] = kids;
        checkpoints_.push_back(o);
    }

    void RouteLine(const Line& l) {
        // At least one pair is needed, and after the statement and the name the remaining words
        // must come in twos.
        if (l.words.size() < 4 || (l.words.size() - 2) % 2 != 0)
            return Error(l.number, "route: expected NAME and pairs of x z");
        const std::string name = l.words[1];
        if (!Name(l, name, "/Level/Patrol/" + name, Kind::Route)) return;
        json r = {{"name", name}, {"children", json::array()}};
        // k numbers the waypoints W0, W1 and so on, while i steps through the words two at a time.
        for (size_t i = 2, k = 0; i + 1 < l.words.size(); i += 2, ++k) {
            float x, z;
            if (!Num(l, i, x) || !Num(l, i + 1, z)) return;
            r["children"].push_back({{"name", fmt::format("W{}", k)}, {"position", Vec(x, 0, z)}});
        }
        routes_.push_back(r);
    }

    void EnemyLine(const Line& l) {
        int group;
        float x, z;
        if (l.words.size() < 6) return Error(l.number, "enemy: expected MISSION NAME TEMPLATE x z");
        if (!Int(l, 1, group) || !Num(l, 4, x) || !Num(l, 5, z)) return;
        const std::string name = l.words[2], tmpl = l.words[3];
        // The enemytype line must come above, because the behaviours are copied into the enemy
        // right here.
        auto type = enemyTypes_.find(tmpl);
        if (type == enemyTypes_.end())
            return Error(l.number, fmt::format("no enemytype line for the template \"{}\"", tmpl));
        const std::string path = fmt::format("/Level/Enemies/Enemyplayer{}/{}", group, name);
        if (!Name(l, name, path, Kind::Enemy, group)) return;
        // The enemy is inactive on its own account as well as through its group, which Finish may
        // switch off too.
        json e = {{"name", name},
                  {"template", tmpl},
                  {"active", false},
                  {"position", Vec(x, 0, z)},
                  {"rotation", Vec(0, Opt(l, "yaw", 180.f), 0)}};
        json comps = json::array();
        // Each behaviour listed for the template is put on the enemy with the hero as its target.
        for (const std::string& c : type->second.targets)
            comps.push_back({{"type", c}, {"Target", hero_}});
        if (auto r = l.options.find("route"); r != l.options.end()) {
            // The template must name the behaviour that walks the route; without it there is
            // nothing to attach the points to.
            if (type->second.patrol.empty())
                return Error(l.number, fmt::format("{}: a {} walks no route (no patrol= on its "
                                                   "enemytype line)",
                                                   name, tmpl));
            // The route may be described further down, so only its use is noted here and Finish
            // checks the name.
            routeUses_.push_back({l.number, r->second});
            comps.push_back(
                {{"type", type->second.patrol}, {"MovingPoints", "/Level/Patrol/" + r->second}});
        }
        e["components"] = comps;
        // A group's first use creates a null JSON value, which push_back turns into an array.
        groups_[group].push_back(e);
    }

    void LaserLine(const Line& l) {
        float x, z, yaw, len;
        if (l.words.size() < 2) return Error(l.number, "laser: expected a name");
        if (!Num(l, 2, x) || !Num(l, 3, z) || !Num(l, 4, yaw) || !Num(l, 5, len)) return;
        const std::string name = l.words[1];
        if (!Name(l, name, "/Level/Lasers/" + name, Kind::Laser)) return;
        // The beam hangs at y, but its obstacle is shifted by 0.6 - y so that it stands on the
        // ground and reaches 1.2 whatever y is. At y = 0.4 the local offset is 0.2, which puts the
        // centre at 0.6. Both extend from the origin along local z by len.
        const float y = Opt(l, "y", 0.4f);
        json beam = {{"type", "LaserBeam"}, {"length", len}};
        if (!onTouch_.is_null()) beam["onTouch"] = json::array({onTouch_});
        json o = {{"name", name}, {"position", Vec(x, y, z)}, {"rotation", Vec(0, yaw, 0)}};
        // The way around a beam is on the mesh, so walkers keep off it.
        o["components"] = json::array({beam,
                                       {{"type", "NavMeshObstacle"},
                                        {"center", Vec(0, 0.6f - y, len / 2)},
                                        {"size", Vec(0.5f, 1.2f, len)}}});
        lasers_.push_back(o);
        // The first laser also registers the parent object as "Lasers", so an objective can name
        // all the beams at once.
        if (!names_.count("Lasers"))
            names_["Lasers"] = {"/Level/Lasers", Kind::Lasers, -1, l.number};
    }

    // A behaviour (or any component) on the object the last naming statement made.
    void WithLine(const Line& l) {
        if (l.words.size() < 2) return Error(l.number, "with: expected TYPE [JSON fields]");
        if (lastNamed_.empty()) return Error(l.number, "with: no named object above it");
        json fields = json::object();
        if (l.words.size() > 2 || !l.options.empty()) {
            const std::string text = Rest(l, 2);
            // Parsed from the raw text rather than the words, so spaces inside JSON strings
            // survive. A parse failure is returned as a discarded value, not thrown.
            fields = json::parse(text, nullptr, false);
            if (fields.is_discarded() || !fields.is_object())
                return Error(l.number,
                             fmt::format("with {}: \"{}\" is not a JSON object", l.words[1], text));
        }
        fields["type"] = l.words[1];
        // Stored with the path as it is now, since lastNamed_ moves on with the next named object;
        // the component is attached in Finish, when the object can be found in the scene.
        withs_.push_back({l.number, lastNamed_, fields});
    }

    // The line's text from positional word `from` on, options included, as it was written.
    static std::string Rest(const Line& l, size_t from) { return l.raw.substr(l.offsets.at(from)); }

    void PropLine(const Line& l) {
        float x, z;
        if (l.words.size() < 5) return Error(l.number, "prop: expected NAME TEMPLATE x z");
        if (!Num(l, 3, x) || !Num(l, 4, z)) return;
        const std::string name = l.words[1];
        // In a mission's group it comes (and goes) with that mission only.
        int group = -1;
        if (auto g = l.options.find("group"); g != l.options.end()) {
            // The same rule as in Int, for an option instead of a positional word: a whole number
            // from 0 to 99.
            float f = 0;
            if (!Number(g->second, f) || f < 0 || f != std::floor(f) || f > 99)
                return Error(l.number,
                             fmt::format("group=\"{}\" is not a mission index", g->second));
            group = static_cast<int>(f);
        }
        const std::string path = group < 0
                                     ? "/Level/Props/" + name
                                     : fmt::format("/Level/Enemies/Enemyplayer{}/{}", group, name);
        // Even in a mission's group a prop is keyed by its plain name, so secure and rescue
        // objectives and off= can find it, and the name must be unique in the whole level.
        if (!Name(l, name, path, Kind::Solid)) return;
        json o = {{"name", name},
                  {"position", Vec(x, Opt(l, "y", 0.f), z)},
                  {"rotation", Vec(0, Opt(l, "yaw", 0.f), 0)}};
        // A dash makes a bare object without a template, to be filled by with lines.
        if (l.words[2] != "-") o["template"] = l.words[2];
        if (Has(l, "off")) o["active"] = false;
        (group < 0 ? props_ : groups_[group]).push_back(o);
    }

    // Stands for an enemy a spawner brings: a kill objective counts it.
    void WaveLine(const Line& l) {
        int group;
        float x, z;
        if (l.words.size() != 5) return Error(l.number, "wave: expected MISSION NAME x z");
        if (!Int(l, 1, group) || !Num(l, 3, x) || !Num(l, 4, z)) return;
        const std::string name = l.words[2];
        const std::string path = fmt::format("/Level/Enemies/Enemyplayer{}/{}", group, name);
        if (!Name(l, name, path, Kind::Enemy, group)) return;
        // An empty, inactive object registered as an enemy, so a kill objective finds it by name;
        // it needs no enemytype line because it has no template.
        groups_[group].push_back({{"name", name}, {"active", false}, {"position", Vec(x, 0, z)}});
    }

    // An arrow pointing along its forward, under /Level.
    void PointerLine(const Line& l) {
        if (l.words.size() != 3) return Error(l.number, "pointer: expected NAME MATERIAL");
        auto mat = Material(l, 2);
        if (!mat) return;
        const std::string name = l.words[1];
        if (!Name(l, name, "/Level/" + name, Kind::Look)) return;
        json o = {{"name", name}};
        // The shaft lies along z, and the two head bars, turned by 35 degrees, lean in to meet
        // near x = 0, z = 0.52.
        o["children"] = json::array(
            {Box("Shaft", {0, 0, -0.2f}, {0.22f, 0.06f, 0.9f}, *mat, false, false),
             Box("HeadLeft", {-0.16f, 0, 0.3f}, {0.16f, 0.06f, 0.55f}, *mat, false, false, 35.f),
             Box("HeadRight", {0.16f, 0, 0.3f}, {0.16f, 0.06f, 0.55f}, *mat, false, false, -35.f)});
        extras_.push_back(o);
    }

    void MissionLine(const Line& l) {
        int i;
        if (l.words.size() != 2 || !Int(l, 1, i)) return Error(l.number, "mission: expected INDEX");
        if (missions_.count(i))
            return Error(l.number, fmt::format("mission {} is described twice (first on line {})",
                                               i, missions_[i].line));
        // The entry is created here, so count(i) above is what tells a repeated mission apart.
        missions_[i].line = l.number;
        mission_ = i;
        // The index -1 stands for the mission itself; its objectives use 0 and up in the same map.
        result_.lines[{i, -1}] = l.number;
    }

    void ObjectiveLine(const Line& l) {
        if (mission_ < 0)
            return Error(l.number, fmt::format("{}: not under a mission line", l.words[0]));
        if (l.words.size() < 2)
            return Error(l.number, fmt::format("{}: names nothing", l.words[0]));
        Objective o;
        o.type = l.words[0];
        // Names are only stored here and looked up in Finish, so an objective may name things
        // described further down.
        o.names.assign(l.words.begin() + 1, l.words.end());
        // A kill objective's off= objects (a spawner) count with its enemies and are switched off
        // when it is done.
        if (auto off = l.options.find("off"); off != l.options.end()) {
            if (o.type != "kill")
                return Error(l.number, fmt::format("{}: off= is for kill objectives (every object "
                                                   "of a {} objective is switched off)",
                                                   o.type, o.type));
            o.off = off->second;
        }
        o.line = l.number;
        auto& list = missions_[mission_].objectives;
        // Taken before the push_back, so the size is the index this objective is about to get.
        result_.lines[{mission_, static_cast<int>(list.size())}] = l.number;
        list.push_back(o);
    }

    // ---- putting it together ------------------------------------------------------------
    json* FindPath(json& objects, const std::string& path) {
        // Walks the path one name at a time through "children"; the leading slash is optional.
        // Among siblings with the same name the first one wins. Returns null when a step is not
        // found. The pointer leads into the scene and holds only until an array on its way grows.
        size_t at = path[0] == '/' ? 1 : 0;
        json* list = &objects;
        json* found = nullptr;
        while (at <= path.size()) {
            const size_t slash = std::min(path.find('/', at), path.size());
            const std::string name = path.substr(at, slash - at);
            found = nullptr;
            for (json& o : *list)
                if (o.value("name", "") == name) {
                    found = &o;
                    break;
                }
            if (!found) return nullptr;
            at = slash + 1;
            if (slash == path.size()) break;
            if (!found->contains("children")) return nullptr;
            list = &(*found)["children"];
        }
        return found;
    }

    // Searches depth first, an object's own components before its children, and returns the first
    // of that type, or null.
    json* FindComponent(json& objects, const std::string& type) {
        for (json& o : objects) {
            if (o.contains("components"))
                for (json& c : o["components"])
                    if (c.value("type", "") == type) return &c;
            if (o.contains("children"))
                if (json* c = FindComponent(o["children"], type)) return c;
        }
        return nullptr;
    }

    // Turns one objective's names into scene paths. Names that don't resolve are reported and left
    // out, and the rest still goes in, so one pass shows all the trouble in the line.
    json ObjectiveJson(int mission, const Objective& o) {
        json assoc = json::array();
        std::set<std::string> used;
        for (size_t k = 0; k < o.names.size(); ++k) {
            const std::string& name = o.names[k];
            const Named* n = nullptr;
            if (o.type == "kill") {
                // Kill objectives look in their own mission's group alone: in mission 2, "guard"
                // is looked up as "2#guard".
                auto it = names_.find(fmt::format("{}#{}", mission, name));
                if (it == names_.end()) {
                    bool elsewhere = false;
                    // Tells a misspelt name from an enemy that belongs to another group, by
                    // comparing the part of the key after the #.
                    for (auto& [key, v] : names_)
                        elsewhere = elsewhere || (v.kind == Kind::Enemy &&
                                                  key.substr(key.find('#') + 1) == name);
                    Error(o.line, elsewhere ? fmt::format("mission {}: \"{}\" is not in the "
                                                          "mission's enemy group (enemy {} ...)",
                                                          mission, name, mission)
                                            : fmt::format("mission {}: no enemy named \"{}\"",
                                                          mission, name));
                    continue;
                }
                n = &it->second;
            } else {
                auto it = names_.find(name);
                if (it == names_.end()) {
                    Error(o.line, fmt::format("mission {}: no object named \"{}\"", mission, name));
                    continue;
                }
                n = &it->second;
                // The first object is the checkpoint that completes a secure or rescue objective;
                // those after it are what goes with it.
                if (k == 0 && n->kind != Kind::Checkpoint) {
                    Error(o.line, fmt::format("mission {}: {} \"{}\": the first object must be a "
                                              "checkpoint",
                                              mission, o.type, name));
                    continue;
                }
                if (n->kind == Kind::Checkpoint && k > 0)
                    Error(o.line, fmt::format("mission {}: {} names a second checkpoint \"{}\"",
                                              mission, o.type, name));
            }
            // Compares paths, not words, so it works on what the names resolved to. The entry is
            // still added after the error.
            if (!used.insert(n->path).second)
                Error(o.line, fmt::format("mission {}: \"{}\" is named twice", mission, name));
            // Objects of secure and rescue objectives are marked to be disabled when the next one
            // begins; killed enemies are not.
            assoc.push_back({{"DisableOnNext", o.type != "kill"}, {"AObject", n->path}});
        }
        if (!o.off.empty()) {
            // The plain name is tried first and an enemy of this mission second, as enemies are
            // stored under the group key.
            auto it = names_.find(o.off);
            if (it == names_.end()) it = names_.find(fmt::format("{}#{}", mission, o.off));
            if (it == names_.end())
                Error(o.line, fmt::format("mission {}: no object named \"{}\"", mission, o.off));
            else
                assoc.push_back({{"DisableOnNext", true}, {"AObject", it->second.path}});
        }
        const char* type = o.type == "kill" ? "Kill" : o.type == "secure" ? "Secure" : "Rescue";
        return {{"type", type}, {"AsociatedObjects", assoc}};
    }

    // Runs once after the last line: checks the references, writes the objectives and start points
    // into the base scene's components, hangs the new objects under /Level, then applies with and
    // set lines. Only an unusable base scene stops it early; other errors are noted and the scene
    // is still filled.
    void Finish() {
        json& objects = scene_["objects"];
        if (!objects.is_array()) {
            result_.errors.push_back(fmt::format("{}: the base scene has no \"objects\"", file_));
            return;
        }
        json* level = FindPath(objects, "/Level");
        json* tracker = FindComponent(objects, "ObjectiveHandler_LS3");
        json* controller = FindComponent(objects, "MissionController_LS3");
        // A place without missions (the arena, the rescue town) needs no objective tracker.
        if (!level || (!tracker && !missions_.empty())) {
            result_.errors.push_back(fmt::format(
                "{}: the base scene needs a root object \"Level\" and an ObjectiveHandler_LS3",
                file_));
            return;
        }
        // Checked here because routes may come after the enemies that walk them.
        for (auto& [line, route] : routeUses_)
            if (!names_.count(route)) Error(line, fmt::format("no route named \"{}\"", route));

        // The map is ordered, so its last key gives the range. Missions 0 and 2 make count 3, and
        // mission 1 is reported as missing.
        int count = missions_.empty() ? 0 : missions_.rbegin()->first + 1;
        for (int i = 0; i < count; ++i)
            if (!missions_.count(i))
                result_.errors.push_back(fmt::format(
                    "{}: mission {} is missing (missions run from 0 to {})", file_, i, count - 1));
        // Objectives are stored by position, which matches the mission index only when no index is
        // missing.
        json all = json::array();
        for (auto& [i, m] : missions_) {
            if (m.objectives.empty()) Error(m.line, fmt::format("mission {} has no objectives", i));
            if (!starts_.count(i)) Error(m.line, fmt::format("mission {} has no start line", i));
            json list = json::array();
            // Fresh for each mission, so two missions may share a checkpoint but two objectives of
            // one mission may not.
            std::map<std::string, int> checkpointUse;
            for (const Objective& o : m.objectives) {
                // A checkpoint switches itself off when reached: it completes one objective.
                if (o.type != "kill" && !o.names.empty()) {
                    if (auto [it, fresh] = checkpointUse.insert({o.names[0], o.line}); !fresh)
                        Error(o.line, fmt::format("mission {}: the checkpoint \"{}\" already "
                                                  "completes the objective on line {}",
                                                  i, o.names[0], it->second));
                }
                list.push_back(ObjectiveJson(i, o));
            }
            all.push_back({{"All", list}});
        }
        // The tracker and the controller are filled in before Level's children grow, because they
        // may lie among those children and a push_back could leave the pointers dangling.
        if (tracker) (*tracker)["AllObjectives"] = all;

        json enemies = json::array(), starts = json::array();
        json groupRefs = json::array(), startRefs = json::array();
        // Makes a group for each index, even an empty one, so that position i in the controller's
        // list is mission i's group. A missing start point was already reported above and is
        // skipped.
        for (int i = 0; i < count; ++i) {
            json g = {{"name", fmt::format("Enemyplayer{}", i)},
                      {"children", groups_.count(i) ? groups_[i] : json::array()}};
            // With a controller, only the running mission's group comes in.
            if (controller) g["active"] = false;
            enemies.push_back(g);
            groupRefs.push_back(fmt::format("/Level/Enemies/Enemyplayer{}", i));
            if (starts_.count(i)) {
                starts.push_back(starts_[i]);
                startRefs.push_back(fmt::format("/Level/StartPoints/playerpos{}", i));
            }
        }
        // Groups past the last mission would otherwise vanish without a word, since the loop above
        // stops at count.
        for (auto& [i, g] : groups_)
            if (i >= count)
                result_.errors.push_back(
                    fmt::format("{}: enemies of group {} belong to no mission", file_, i));
        if (controller) {
            (*controller)["Enemyplayer"] = groupRefs;
            (*controller)["playerpos"] = startRefs;
        }
        // A Level without children gets an empty array, so the base scene needn't provide one.
        json& kids = (*level)["children"];
        if (!kids.is_array()) kids = json::array();
        // The names below are the ones the handlers wrote into their paths; changing one breaks
        // the references. Level should not already hold children with these names, because
        // FindPath stops at the first match.
        kids.push_back({{"name", "Places"}, {"children", places_}});
        kids.push_back({{"name", "Props"}, {"children", props_}});
        kids.push_back({{"name", "Checkpoints"}, {"children", checkpoints_}});
        kids.push_back({{"name", "Enemies"}, {"children", enemies}});
        kids.push_back({{"name", "StartPoints"}, {"children", starts}});
        kids.push_back({{"name", "Patrol"}, {"children", routes_}});
        // The whole laser group starts switched off, while the beams in it are left active, so
        // turning on the parent shows them all.
        kids.push_back({{"name", "Lasers"}, {"active", false}, {"children", lasers_}});
        for (const json& e : extras_) kids.push_back(e);

        // Comes after the objects are in place, since it looks them up by path, and before the set
        // lines, so that those can change components added here.
        for (const auto& [line, path, fields] : withs_) {
            json* target = FindPath(objects, path);
            if (!target) {
                Error(line, fmt::format("with: {} is not in the scene", path));
                continue;
            }
            if (target->contains("template") && !target->contains("components"))
                (*target)["components"] = json::array();
            // An object without components gets a null entry here, which the next line makes an
            // array.
            json& comps = (*target)["components"];
            if (!comps.is_array()) comps = json::array();
            comps.push_back(fields);
        }

        for (const Line& l : sets_) {
            if (l.words.size() < 5) {
                Error(l.number, "set: expected PATH TYPE FIELD VALUE");
                continue;
            }
            // The path may lead to an object of the base scene as well as to one made from this
            // text.
            json* target = FindPath(objects, l.words[1]);
            // When an object has several components of the type, the last one is taken, as the
            // loop doesn't stop at a match.
            json* comp = nullptr;
            if (target && target->contains("components"))
                for (json& c : (*target)["components"])
                    if (c.value("type", "") == l.words[2]) comp = &c;
            if (!comp) {
                Error(l.number, fmt::format("set: no {} on {}", l.words[2], l.words[1]));
                continue;
            }
            std::string value;
            // Joins the remaining words with single spaces, so a value may have several words, but
            // runs of spaces shrink to one.
            for (size_t i = 4; i < l.words.size(); ++i) value += (i > 4 ? " " : "") + l.words[i];
            // Text that parses as JSON keeps its type and anything else becomes a string: 50 is a
            // number, true a boolean, and Go now the text "Go now".
            json v = json::parse(value, nullptr, false);
            (*comp)[l.words[3]] = v.is_discarded() ? json(value) : v;
        }
    }

    struct EnemyType {
        std::vector<std::string> targets;
        std::string patrol;
    };

    std::string file_;
    // The caller's scene, changed in place; it has to outlive the generator.
    json& scene_;
    Result result_;
    std::string hero_ = "/Level/Hero";
    std::map<std::string, json> materials_;
    std::map<std::string, EnemyType> enemyTypes_;
    // Null until an ontouch line is read; lasers made before that get no touch action.
    json onTouch_;
    std::string place_;
    // Holds indices rather than references, because places_ may move its entries as it grows.
    std::map<std::string, size_t> placeIndex_;
    std::map<std::string, int> counters_;
    // Keyed by plain name, or by group#name for enemies; filled through Name, apart from the
    // "Lasers" entry.
    std::map<std::string, Named> names_;
    json places_ = json::array(), props_ = json::array(), checkpoints_ = json::array();
    json routes_ = json::array(), lasers_ = json::array();
    std::map<int, json> starts_;
    // Enemies, waves and grouped props by mission index; each value is a JSON array.
    std::map<int, json> groups_;
    std::vector<std::pair<int, std::string>> routeUses_;
    std::map<int, Mission> missions_;
    // The mission that objective lines add to, or -1 outside a mission's block.
    int mission_ = -1;
    std::vector<Line> sets_;
    // Path of the object that the latest successful Name call registered; empty until there is
    // one.
    std::string lastNamed_;
    // A component waiting to be attached, with the line to blame if its object can't be found.
    struct With {
        int line;
        std::string path;
        json fields;
    };
    std::vector<With> withs_;
    json extras_ = json::array();
    json keyMotion_ = json::array();
};

}  // namespace

// Each call uses a new Generator, so nothing carries over from one text to the next. The scene may
// be partly filled when errors are returned.
Result Generate(const std::string& text, const std::string& file, json& scene) {
    return Generator(file, scene).Run(text);
}

}  // namespace levelgen
