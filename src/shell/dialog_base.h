#pragma once
// DialogBase: the base of every dialog of the game. It gives all of them the same entrance
// and exit (a slide from and to hidePosY, or the scale-in of an end-of-match dialog), the
// dimming background behind them, the one-dialog rule (showing an ordinary dialog removes
// the ordinary dialog shown before it at once, through DialogUtil) and the two flags
// other pages test:
//   IsDisplaying  on screen or on its way out (set when the entrance starts);
//   IsActive      the entrance has finished and the dialog accepts input.
//
// Life of a dialog: hidden -> entering -> shown -> leaving -> hidden; an immediate hide
// goes straight to hidden, and so does a dialog removed by the one-dialog rule: it takes
// its background and its flags with it and tells its owner (OnRemovedByAnother), so no
// page stays dimmed or waiting for a dialog that is gone. The first ShowDialog of a dialog that has
// never been active only activates it: the entrance runs when the engine starts the object (its
// first frame).
//
// Every entrance slide bears the tween id "ShowDialogNowZ" and every exit slide
// "HideDialogZ"; showing any dialog stops all of them where they are.

#include <functional>
#include <string>

#include "platform/input.h"
#include "platform/node.h"

namespace shell {

class DialogBase : public platform::Node {
public:
    static constexpr const char* kShowTweenId = "ShowDialogNowZ";
    static constexpr const char* kHideTweenId = "HideDialogZ";
    static constexpr float kDefaultHidePosY = 650;

    explicit DialogBase(std::string name = {});

    // ---- Scene wiring ---------------------------------------------------------------
    platform::NodeRef imgBackground;  // the dimming background; may be absent
    float hidePosY = kDefaultHidePosY;

    // ---- Showing and hiding ---------------------------------------------------------
    void ShowDialog() { ShowDialog(false, false, false); }
    void ShowDialog(bool immediately) { ShowDialog(immediately, false, false); }
    void ShowDialog(bool immediately, bool isEndGameDialog) {
        ShowDialog(immediately, isEndGameDialog, false);
    }
    void ShowDialog(bool immediately, bool isEndGameDialog, bool isMostTopDialog);
    void HideDialog(bool immediately);
    void HideMeWithoutBackground();  // deactivates the object only; flags stay
    void ShowDialogNow();            // the entrance
    // The one-dialog rule removes this dialog for another: at once, with its background,
    // its flags cleared and its owner told.
    void RemoveForAnother();

    // ---- State ----------------------------------------------------------------------
    bool IsDisplaying() const { return isDisplaying; }
    bool IsActive() const { return isActive; }
    void DialogActive() { isActive = true; }  // the end of every entrance
    bool HasStarted() const { return hasStarted; }
    bool IsMostTopDialog() const { return isMostTopDialog; }

    // The engine's first start: the base start handling shows the dialog now. Derived
    // dialogs that handle their own start call DialogBase::Start() first.
    void Start() override;
    // An open dialog takes the back key, so the page below does not act on it; derived
    // dialogs act on it in OnBackKey.
    bool OnBack() override;

protected:
    // Runs the task `seconds` from now while the dialog lives (dropped with it), or at once
    // where the dialog is in no application (tests of the dialog alone).
    void Later(double seconds, std::function<void()> task);
    virtual void OnBackKey() {}
    virtual void OnEntrance() {}  // each time an entrance starts (after isDisplaying is set)
    // Removed by the one-dialog rule: undo what the owner set up around this showing, as
    // the dialog's own close would.
    virtual void OnRemovedByAnother() {}

    bool hasStarted = false;
    bool showImmediately = false;
    bool isEndGameDialog = false;
    bool isMostTopDialog = false;
    bool isDisplaying = false;
    bool isActive = false;

private:
    bool OwnsBackground() const;  // not end-of-match, not top-most
    void ShowBackground();
    void HideBackgroundIfShown();
};

// The ordinary (not top-most) dialog shown last: the one-dialog rule.
class DialogUtil {
public:
    static DialogUtil& GetInstance();
    static void ResetInstance();  // tests

    // Removes the last dialog (RemoveForAnother) when it is another one that still exists,
    // then remembers this one.
    void RefreshLastDialog(DialogBase* dialog);
    void CleanLastDialog() { lastDialog = platform::NodeRef(); }
    DialogBase* LastDialog() const;

private:
    platform::NodeRef lastDialog;
};

}  // namespace shell
