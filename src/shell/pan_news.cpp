/*
 * Shows the news panel, which grows out of its corner, and holds the news itself in one NewsInfo
 * shared by the whole process. ShowNews activates the panel; the first time Start runs the
 * animation, later ShowNews does. Closing stops the tweens and puts the panel back at its rest
 * position, ready to grow again.
 */
#include "shell/pan_news.h"

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace shell {

namespace {

// Each line of the text wrapped to the label's width. Link markup is kept whole: a
// paragraph holding a link is left as written.
std::string WrapParagraphs(const std::string& text, const platform::Label& label) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find('\n', from);
        // For the last line `at` is npos, which makes substr take all that is left. A text ending
        // in a newline gives an empty last line.
        std::string line = text.substr(from, at == std::string::npos ? at : at - from);
        // The test of `from` keeps a leading empty line: for "\nA" `out` is still empty on the
        // second pass, but from is 1, so the break is written.
        if (!out.empty() || from > 0) out += '\n';
        out += line.find("[url=") == std::string::npos
                   ? ui::Wrap(line, label.fontSize, label.size.x)
                   : line;
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

}  // namespace

NewsInfo& NewsInfo::Get() {
    static NewsInfo news;
    return news;
}

PanNews::PanNews(std::string name) : Node(std::move(name)) {
    size = {640, 980};
    pivot = {0, 0};  // grows from its lower left corner, where the news button sits
    position = kRestPosition;
    ui::AddSprite(*this, "imgFrame", "panel_large", {320, 490}, size);
    lblTitle = ui::AddLabel(*this, "lblTitle", "", 34, {320, 920}, {580, 60});
    lblContent = ui::AddLabel(*this, "lblContent", "", 26, {320, 500}, {580, 700});
    lblTitle->color = ui::kDialogInk;  // dark ink: the cream panel makes light text unreadable
    lblContent->color = ui::kDialogInk;
    lblContent->align = platform::TextAlign::Left;
    lblContent->OnLinkClicked(
        [](const std::string& target) { GameUtil::GetInstance().OpenURL(target); });
    btnClose =
        ui::AddButton(*this, "btnClose", "btn_red_s", {320, 70}, {180, 72}, ui::Text("close"));
    btnClose->AddClickListener([this] { BtnCloseClicked(); });
}

void PanNews::Start() {
    hasStarted = true;
    Animate();
}

void PanNews::ShowNews() {
    // A second call while the panel is open must not restart the growth.
    if (ActiveSelf()) return;
    SetActive(true);
    if (hasStarted) Animate();  // otherwise the first start animates it
}

void PanNews::Animate() {
    NewsInfo& news = NewsInfo::Get();
    if (news.HasNews()) {
        lblTitle->SetText(news.newsTitle);
        // Wrapping uses the label's own font size and width, so those must be set before this
        // point.
        lblContent->SetText(WrapParagraphs(news.newsContent, *lblContent));
        // Stored as soon as the news is put on screen, without waiting for the panel to be closed.
        PrefsUtil::SaveValue(PrefsUtil::LastNewsId, news.newsId, false);
    } else {
        lblTitle->SetText(ui::Text("no_news"));
    }
    if (platform::Node* button = btnNews.Get()) button->SetActive(false);
    // Starts at a hundredth of full size on every opening, as closing resets the position but not
    // the scale.
    scale = {0.01f, 0.01f, scale.z};
    visible = true;
    ScreenRatio ratio = GameUtil::GetInstance().screenRatio;
    bool tall =
        ratio == ScreenRatio::S8 || ratio == ScreenRatio::IPhoneX || ratio == ScreenRatio::S21;
    platform::Application* app = App();
    if (!app) return;
    // On the three tall ratios the panel ends 43 units higher, at -505 instead of -548.
    app->Tweens()
        .Move(*this, {-320, tall ? -505.0f : -548.0f, 0}, kGrowTime)
        .SetEase(platform::Ease::OutBack);
    app->Tweens().Scale(*this, {1, 1, 1}, kGrowTime).SetEase(platform::Ease::OutBack);
}

void PanNews::BtnCloseClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Node* button = btnNews.Get()) button->SetActive(true);
    // Cancelled before the position is reset; a move still running would otherwise carry the panel
    // away from its rest position.
    if (platform::Application* app = App()) app->Tweens().CancelAll(*this);
    SetActive(false);
    position = {kRestPosition.x, kRestPosition.y, position.z};
}

}  // namespace shell
