#pragma once
// PanNews: the news panel of the main menu. It grows out of the news button's corner,
// shows the news of the web API (or "no_news" when there is none) and remembers the
// news shown ("lni") so the same news does not open by itself again. A tap on a link in
// the content opens it; the close button puts the panel back where it grows from.

#include <string>

#include "platform/button.h"
#include "platform/input.h"
#include "platform/label.h"

namespace shell {

// The news as the web API client holds it (filled in by that client).
struct NewsInfo {
    std::string newsId, newsTitle, newsContent;
    bool newsAutoShow = false;
    bool HasNews() const { return !newsId.empty() && !newsTitle.empty() && !newsContent.empty(); }
    static NewsInfo& Get();
};

class PanNews : public platform::Node {
public:
    static constexpr double kGrowTime = 0.4;
    static constexpr platform::Vec3 kRestPosition{-620.3258f, 40, 0};

    explicit PanNews(std::string name = "PanNews");

    platform::NodeRef btnNews;  // the main menu's news button, hidden while open
    platform::Label* lblTitle = nullptr;
    platform::Label* lblContent = nullptr;
    platform::Button* btnClose = nullptr;
    bool hasStarted = false;

    void ShowNews();
    void BtnCloseClicked();
    bool IsOpen() const { return ActiveSelf(); }
    // The back key closes the open panel, as its close button does.
    bool OnBack() override;

    void Start() override;

private:
    void Animate();
};

}  // namespace shell
