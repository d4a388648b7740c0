#pragma once
// The headless script: one command a line, `#` starts a comment, blank lines are skipped.
//
//   wait S          advance the virtual clock by S seconds (frames of 1/60 s)
//   wait-until KEY VALUE [S]
//                   run frames at the pace of the real clock (for a real server's
//                   answers) until the dump's KEY reads VALUE (a text, number or
//                   true/false, or an element of a list such as "dialogs"), at most S
//                   real seconds (default 10, at most 120); on time-out the script goes
//                   on and says so on standard error
//                   KEY may be a dotted path into the dump ("online.lastMessageId")
//   wait-real S     run frames at the pace of the real clock for S seconds (at most 120)
//   tap NAME        tap the centre of the active node named NAME
//   tap X Y         tap a point of the 720 x 1280 canvas (origin top left)
//   tap-grid X Y    tap board point (X, Y) as the local player sees the board
//   key back        the back key
//   key backspace   a released backspace (a focused input deletes on its own key press)
//   background S    the app goes to the background for S seconds: the pause, the local
//                   clock moved on by S (the game's own clock stands still, as on a phone),
//                   then the return
//   type TEXT       type TEXT (the rest of the line) into the focused input
//   dump            print one JSON line (see dump.h), flushed at once
//   screenshot FILE write a PNG of the current frame
//   photo PATH      pick the image file PATH (the rest of the line) in the photo picker, as
//                   a file dropped on the window would; a refused file or a pick nobody
//                   asked for is logged and the script goes on
//   ads SETTING on|off
//                   the house adverts: "fill" off makes every load fail ("no fill"),
//                   "fail-to-show" on makes every full-screen advert fail to show
//   quit            leave
//
// An unknown command, a tap on a node that does not exist, a malformed or out-of-range
// number, or a command that cannot be carried out stops the run with the line number.

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace platform {
class Application;
}

namespace app {

// Where the script's time and input go. Headless (no target): the virtual clock and the
// input router directly. The window gives its own: real frames, and taps and the back key
// as events through the window system's queue.
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    virtual void Wait(double seconds) = 0;
    virtual void Tap(platform::Vec2 canvas) = 0;
    virtual void BackKey() = 0;
};

class ScriptDriver {
public:
    enum class Outcome { Continue, Quit, Error };

    ScriptDriver(platform::Application& application, std::ostream& out,
                 ScriptTarget* target = nullptr);

    // One line of the script; on Error, *error says why (without the line number).
    Outcome RunLine(std::string_view line, std::string* error);
    // Every line of `in`, read as it arrives (so standard input can be played
    // interactively). Returns the process exit code: 0 after quit or at the end of the
    // input, 2 after an error, which is reported on `err` as "script line N: why".
    int Run(std::istream& in, std::ostream& err);

    int LineNumber() const { return lineNumber; }

private:
    Outcome Wait(std::string_view args, std::string* error);
    Outcome WaitUntil(std::string_view args, std::string* error);
    Outcome WaitReal(std::string_view args, std::string* error);
    Outcome Tap(std::string_view args, std::string* error);
    Outcome TapGrid(std::string_view args, std::string* error);
    Outcome Key(std::string_view args, std::string* error);
    Outcome Background(std::string_view args, std::string* error);
    Outcome Type(std::string_view args, std::string* error);
    Outcome Dump();
    Outcome Screenshot(std::string_view args, std::string* error);
    Outcome Photo(std::string_view args, std::string* error);
    Outcome Ads(std::string_view args, std::string* error);
    Outcome AfterInput();
    void TapAt(platform::Vec2 canvas);

    platform::Application& app;
    std::ostream& out;
    ScriptTarget* target;
    int lineNumber = 0;
};

}  // namespace app
