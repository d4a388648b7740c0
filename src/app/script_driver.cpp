/*
 * Plays a script line by line and turns each command into input, passing time or output. Run feeds
 * RunLine, which splits off the command word, hands the rest to that command's method and gets
 * back an Outcome: Continue reads on, Quit ends with exit code 0, Error ends with 2 and the
 * reason. With a ScriptTarget, taps, waits and the back key go through it; without one, the driver
 * feeds the application's input and advances its clock itself. Board taps, screenshots, adverts
 * and photos go through ScriptHooks and fail while their hook is empty.
 */
#include "app/script_driver.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "app/dump.h"
#include "platform/application.h"
#include "shell/local_time.h"
#include "shell/script_hooks.h"

namespace app {

namespace {

// The longest single wait a script may ask for: a day of virtual time.
constexpr double kMaxWait = 86400;

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A carriage return is dropped at the end only, so a script with CRLF line ends reads like one
    // without.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Trimming on each turn swallows the whole run of blanks before the next word, so "a   b" gives
// two words and no empty ones. The words are views into the text passed in.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    while (true) {
        s = Trim(s);
        if (s.empty()) break;
        std::size_t end = s.find_first_of(" \t");
        words.push_back(s.substr(0, end));
        // The last word has no blank after it; its end is npos, which remove_prefix must not be
        // given.
        if (end == std::string_view::npos) break;
        s.remove_prefix(end);
    }
    return words;
}

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "1.5s" stops at the s and is refused. from_chars also
    // accepts "inf" and "nan", which would slip past or upset the range checks of the callers, so
    // only finite values pass.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // "3.0" is refused because the conversion stops at the dot, and a value too large for int is
    // refused through ec.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Lets a command set its reason and return in one statement. A null error drops the text but still
// gives the Error outcome.
ScriptDriver::Outcome Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return ScriptDriver::Outcome::Error;
}

// The first node of that name, searched depth-first, that is active and visible along
// its whole path (the scene before the kept objects is not guaranteed; names are unique
// where scripts need them).
platform::Node* FindActive(platform::Node& n, std::string_view name) {
    // The starting node itself is not compared, and a match deep under an earlier child wins over
    // a later child of the same name.
    for (auto& child : n.Children()) {
        if (child->IsDestroyed() || !child->ActiveSelf() || !child->visible) continue;
        if (child->name == name) return child.get();
        if (platform::Node* found = FindActive(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

ScriptDriver::ScriptDriver(platform::Application& application, std::ostream& output,
                           ScriptTarget* scriptTarget)
    : app(application), out(output), target(scriptTarget) {}

void ScriptDriver::TapAt(platform::Vec2 canvas) {
    if (target)
        target->Tap(canvas);
    else
        app.Input().Tap(canvas);
}

int ScriptDriver::Run(std::istream& in, std::ostream& err) {
    std::string line;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message leads to the right line of
        // the script.
        ++lineNumber;
        std::string why;
        Outcome outcome = RunLine(line, &why);
        if (outcome == Outcome::Quit) return 0;
        // The first error stops the script, and the lines after it are not run. Reaching the end
        // of the input counts as success, just like quit.
        if (outcome == Outcome::Error) {
            err << "script line " << lineNumber << ": " << why << std::endl;
            return 2;
        }
    }
    return 0;
}

ScriptDriver::Outcome ScriptDriver::RunLine(std::string_view raw, std::string* error) {
    std::string_view line = Trim(raw);
    // An indented # still starts a comment, but a # after the command is part of its arguments.
    if (line.empty() || line.front() == '#') return Outcome::Continue;
    std::size_t space = line.find_first_of(" \t");
    std::string_view command = line.substr(0, space);
    // Only the outer blanks go. Inner ones stay, so type, screenshot and photo can take text or a
    // path with spaces without quoting.
    std::string_view args =
        space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));

    Outcome outcome;
    if (command == "wait")
        outcome = Wait(args, error);
    else if (command == "wait-real")
        outcome = WaitReal(args, error);
    else if (command == "wait-until")
        outcome = WaitUntil(args, error);
    else if (command == "tap")
        outcome = Tap(args, error);
    else if (command == "tap-grid")
        outcome = TapGrid(args, error);
    else if (command == "key")
        outcome = Key(args, error);
    else if (command == "background")
        outcome = Background(args, error);
    else if (command == "type")
        outcome = Type(args, error);
    else if (command == "dump")
        outcome = args.empty() ? Dump() : Fail(error, "dump takes no arguments");
    else if (command == "screenshot")
        outcome = Screenshot(args, error);
    else if (command == "photo")
        outcome = Photo(args, error);
    else if (command == "ads")
        outcome = Ads(args, error);
    else if (command == "quit")
        outcome = args.empty() ? Outcome::Quit : Fail(error, "quit takes no arguments");
    else
        return Fail(error, "unknown command \"" + std::string(command) + "\"");
    // Some commands, such as wait, return Continue without looking at the quit request, so it is
    // checked here for all of them. An Error is left as it is, so its reason still reaches Run.
    if (outcome == Outcome::Continue && app.QuitRequested()) return Outcome::Quit;
    return outcome;
}

ScriptDriver::Outcome ScriptDriver::Wait(std::string_view args, std::string* error) {
    auto words = Words(args);
    if (words.size() != 1) return Fail(error, "wait takes one number of seconds");
    auto seconds = ParseNumber(words[0]);
    if (!seconds) return Fail(error, "malformed number \"" + std::string(words[0]) + "\"");
    // The limit is also written out in this message and in the one of background, so a change to
    // kMaxWait must be made there too.
    if (*seconds < 0 || *seconds > kMaxWait)
        return Fail(error, "wait of " + std::string(words[0]) + " s is out of range (0 to 86400)");
    if (target)
        target->Wait(*seconds);
    else
        app.Advance(*seconds);
    return Outcome::Continue;
}

namespace {

// KEY may be a dotted path into nested objects ("online.lastMessageId").
bool DumpReads(const nlohmann::ordered_json& dump, std::string_view key, std::string_view value) {
    // Each turn takes one part of the path: for "online.lastMessageId" the first finds "online"
    // and strips "online.", the second finds "lastMessageId", sees no further dot and stops. A
    // missing key means no match rather than an error, so a wait can begin before the key exists.
    const nlohmann::ordered_json* node = &dump;
    while (true) {
        const std::size_t dot = key.find('.');
        auto it = node->find(std::string(key.substr(0, dot)));
        if (it == node->end()) return false;
        node = &*it;
        if (dot == std::string_view::npos) break;
        // A path that tries to go on through a number, string or array ends as no match.
        if (!node->is_object()) return false;
        key.remove_prefix(dot + 1);
    }
    const auto it = node;
    auto reads = [&](const nlohmann::ordered_json& v) {
        // Strings compare without their quotes, everything else by its JSON text. So true matches
        // the word true and 3 matches "3", but a floating 3.0 prints as "3.0" and does not.
        return v.is_string() ? v.get<std::string>() == value : v.dump() == value;
    };
    // One equal element is enough, so "wait-until dialogs NativeMessageBox" ends once that dialog
    // is among the open ones. An empty array matches nothing.
    if (it->is_array()) return std::any_of(it->begin(), it->end(), reads);
    return reads(*it);
}

}  // namespace

ScriptDriver::Outcome ScriptDriver::WaitUntil(std::string_view args, std::string* error) {
    auto words = Words(args);
    // The value is a single word, so text containing blanks cannot be waited for.
    if (words.size() != 2 && words.size() != 3)
        return Fail(error, "wait-until takes a dump key, a value and optionally seconds");
    double limit = 10;
    if (words.size() == 3) {
        auto seconds = ParseNumber(words[2]);
        if (!seconds) return Fail(error, "malformed number \"" + std::string(words[2]) + "\"");
        if (*seconds < 0 || *seconds > 120)
            return Fail(error,
                        "wait-until of " + std::string(words[2]) + " s is out of range (0 to 120)");
        limit = *seconds;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto frame = std::chrono::duration<double>(platform::Application::kHeadlessFrame);
    auto next = start;
    // The dump is rebuilt and tested before the time limit is looked at, so a state already
    // reached costs no wait and a limit of 0 still tests once. The limit is counted in real
    // seconds.
    while (!DumpReads(BuildDump(app), words[0], words[1])) {
        if (Clock::now() - start >= std::chrono::duration<double>(limit)) {
            std::cerr << "script line " << lineNumber << ": wait-until " << words[0] << " "
                      << words[1] << ": not reached in " << limit << " s" << std::endl;
            // A timeout is reported but is not an Error: the script goes on with its next line.
            return Outcome::Continue;
        }
        if (target) {  // the window's own frames, on its real clock
            target->Wait(platform::Application::kHeadlessFrame);
        } else {
            // Each deadline is counted from the previous one, not from now. After a slow frame
            // sleep_until returns at once, and the loop catches up instead of drifting.
            next += std::chrono::duration_cast<Clock::duration>(frame);
            std::this_thread::sleep_until(next);
            app.Advance(platform::Application::kHeadlessFrame);
        }
        if (app.QuitRequested()) return Outcome::Quit;
    }
    return Outcome::Continue;
}

ScriptDriver::Outcome ScriptDriver::WaitReal(std::string_view args, std::string* error) {
    auto words = Words(args);
    if (words.size() != 1) return Fail(error, "wait-real takes one number of seconds");
    auto seconds = ParseNumber(words[0]);
    if (!seconds) return Fail(error, "malformed number \"" + std::string(words[0]) + "\"");
    if (*seconds < 0 || *seconds > 120)
        return Fail(error,
                    "wait-real of " + std::string(words[0]) + " s is out of range (0 to 120)");
    if (target) {  // the window runs on the real clock already
        target->Wait(*seconds);
        return app.QuitRequested() ? Outcome::Quit : Outcome::Continue;
    }
    using Clock = std::chrono::steady_clock;
    const auto frame = std::chrono::duration<double>(platform::Application::kHeadlessFrame);
    // The wait is rounded to whole frames, so anything under half a frame advances nothing.
    const int frames =
        static_cast<int>(std::lround(*seconds / platform::Application::kHeadlessFrame));
    auto next = Clock::now();
    for (int i = 0; i < frames; ++i) {
        next += std::chrono::duration_cast<Clock::duration>(frame);
        // Sleeping before each frame keeps the virtual clock in step with real time, which leaves
        // worker threads and other programs time to act between frames.
        std::this_thread::sleep_until(next);
        app.Advance(platform::Application::kHeadlessFrame);
        if (app.QuitRequested()) return Outcome::Quit;
    }
    return Outcome::Continue;
}

// The input just sent may have made the game ask to quit, which ends the script as a success.
ScriptDriver::Outcome ScriptDriver::AfterInput() {
    return app.QuitRequested() ? Outcome::Quit : Outcome::Continue;
}

ScriptDriver::Outcome ScriptDriver::Tap(std::string_view args, std::string* error) {
    auto words = Words(args);
    if (words.empty()) return Fail(error, "tap needs a node name or a canvas point");
    // One number among two words is enough to read them as a point, so "tap 360 6x" complains
    // about "6x". Two plain words fall through to the count error, and a single number is looked
    // up as a node name.
    if (words.size() == 2 && (ParseNumber(words[0]) || ParseNumber(words[1]))) {
        auto x = ParseNumber(words[0]), y = ParseNumber(words[1]);
        if (!x) return Fail(error, "malformed number \"" + std::string(words[0]) + "\"");
        if (!y) return Fail(error, "malformed number \"" + std::string(words[1]) + "\"");
        // The edges belong to the canvas: 0 and the full width or height are accepted.
        if (*x < 0 || *x > platform::kCanvasWidth || *y < 0 || *y > platform::kCanvasHeight)
            return Fail(error, "point outside the 720 x 1280 canvas");
        TapAt({static_cast<float>(*x), static_cast<float>(*y)});
        return AfterInput();
    }
    if (words.size() != 1) return Fail(error, "tap takes one node name or two numbers");
    platform::Node* node = FindActive(app.World(), words[0]);
    if (!node) return Fail(error, "no active node named \"" + std::string(words[0]) + "\"");
    // A tap by name goes to the middle of the node's rectangle: local x -50 with width 100 gives
    // 0, which is then taken to world and on to canvas coordinates. Only that point is passed on,
    // not the node.
    platform::Rect r = node->LocalRect();
    platform::Vec2 centre = node->WorldTransform().Apply({r.x + r.w / 2, r.y + r.h / 2});
    TapAt(platform::WorldToCanvas(centre));
    return AfterInput();
}

ScriptDriver::Outcome ScriptDriver::TapGrid(std::string_view args, std::string* error) {
    auto words = Words(args);
    if (words.size() != 2) return Fail(error, "tap-grid takes two board coordinates");
    auto x = ParseInt(words[0]), y = ParseInt(words[1]);
    if (!x) return Fail(error, "malformed number \"" + std::string(words[0]) + "\"");
    if (!y) return Fail(error, "malformed number \"" + std::string(words[1]) + "\"");
    // The bounds are the nine files and ten ranks of a xiangqi board, counted from 0.
    if (*x < 0 || *x > 8 || *y < 0 || *y > 9)
        return Fail(error, "board point (" + std::to_string(*x) + ", " + std::to_string(*y) +
                               ") is off the board (x 0 to 8, y 0 to 9)");
    auto& hook = shell::ScriptHooks::Get().boardPointToCanvas;
    // An empty hook and a hook that finds no board both end in the same error below.
    std::optional<platform::Vec2> point = hook ? hook(*x, *y) : std::nullopt;
    if (!point) return Fail(error, "there is no board in this scene");
    TapAt(*point);
    return AfterInput();
}

ScriptDriver::Outcome ScriptDriver::Key(std::string_view args, std::string* error) {
    // The whole argument text is compared, so an extra word after the key name makes it unknown.
    if (args == "backspace") {
        // A focused text input takes it as an edit; otherwise it is the page's key.
        if (!app.Input().PressTextKey(platform::TextKey::Backspace)) app.Input().BackspaceKey();
        return AfterInput();
    }
    if (args != "back")
        return Fail(error, "unknown key \"" + std::string(args) + "\" (back or backspace)");
    // Back goes through the target when there is one, while backspace above goes straight to the
    // application's input in both modes.
    if (target)
        target->BackKey();
    else
        app.Input().BackKey();
    return AfterInput();
}

ScriptDriver::Outcome ScriptDriver::Background(std::string_view args, std::string* error) {
    auto words = Words(args);
    if (words.size() != 1) return Fail(error, "background takes the seconds away");
    auto seconds = ParseNumber(words[0]);
    if (!seconds) return Fail(error, "malformed number \"" + std::string(words[0]) + "\"");
    if (*seconds < 0 || *seconds > kMaxWait)
        return Fail(error, "background of " + std::string(words[0]) + " s is out of 0 to 86400");
    // The clock moves between the two notices, so the game sees the time gone by when it resumes.
    // No frames are run for the time away. Only whole seconds count: 1.5 is rounded to 2.
    app.NotifyPause(true);
    shell::AdvanceLocalTime(static_cast<std::int64_t>(std::llround(*seconds)));
    app.NotifyPause(false);
    return AfterInput();
}

ScriptDriver::Outcome ScriptDriver::Type(std::string_view args, std::string* error) {
    // The text keeps its inner spaces, but blanks at its ends were already trimmed by RunLine.
    if (!app.Input().TypeText(args)) return Fail(error, "no input has the focus");
    return Outcome::Continue;
}

ScriptDriver::Outcome ScriptDriver::Dump() {
    // The indent of -1 keeps the object on one line, so a reader can take one line as one dump.
    // With the replace handler, invalid UTF-8 in a label becomes a replacement character instead
    // of an exception.
    out << BuildDump(app).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << std::endl;  // endl: each line reaches a reader at once
    return Outcome::Continue;
}

ScriptDriver::Outcome ScriptDriver::Screenshot(std::string_view args, std::string* error) {
    if (args.empty()) return Fail(error, "screenshot needs a file name");
    auto& hook = shell::ScriptHooks::Get().screenshot;
    // Presentation installs this hook, either for the off-screen renderer or for the window, and
    // clears it when destroyed.
    if (!hook) return Fail(error, "screenshot needs the renderer, which this build does not have");
    std::string why;
    if (!hook(std::string(args), why)) return Fail(error, "screenshot failed: " + why);
    return Outcome::Continue;
}

ScriptDriver::Outcome ScriptDriver::Ads(std::string_view args, std::string* error) {
    auto words = Words(args);
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
        return Fail(error, "ads takes a setting (fill, fail-to-show) and on or off");
    auto& hook = shell::ScriptHooks::Get().adsSetting;
    if (!hook) return Fail(error, "ads needs the advert service, which is not set up");
    // A false from the hook is taken to mean that it does not know the setting's name.
    if (!hook(std::string(words[0]), words[1] == "on"))
        return Fail(error, "unknown advert setting \"" + std::string(words[0]) + "\"");
    return Outcome::Continue;
}

ScriptDriver::Outcome ScriptDriver::Photo(std::string_view args, std::string* error) {
    if (args.empty()) return Fail(error, "photo needs a file path");
    auto& hook = shell::ScriptHooks::Get().pickPhoto;
    // A hook that is not set is an error of the script run, unlike a photo the game turns down.
    if (!hook) return Fail(error, "photo needs the device services, which are not set up");
    // A refusal is the game's answer to the player, not a fault of the script: the device
    // has logged it and play goes on, as after a bad file dropped on the window.
    std::string why;
    hook(std::string(args), why);
    return AfterInput();
}

}  // namespace app
