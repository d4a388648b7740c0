// The full pages on the menu background keep their title below its top fret border and
// above the page's first row, in every language (Vietnamese and simplified Chinese
// accents touched the border when the title sat higher).

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "art/art.h"
#include "platform/label.h"
#include "profile/gui_privacy.h"
#include "profile/gui_ranking.h"
#include "profile/gui_settings.h"
#include "shell/ui_build.h"

namespace {

struct PageCase {
    const char* name;
    std::function<std::unique_ptr<platform::Node>()> make;
    const char* firstRow;  // the node just below the title
};

TEST(PageTitle, SitsBelowTheFretBorderAndAboveTheFirstRow) {
    const float borderBottom = platform::kCanvasHeight / 2 - art::kMenuFriezeDepth;
    const PageCase pages[] = {
        {"settings", [] { return std::make_unique<profile::GUISettings>(); }, "BtnTab1"},
        {"ranking", [] { return std::make_unique<profile::GUIRanking>(); }, "BtnTab1"},
        {"privacy", [] { return std::make_unique<profile::GUIPrivacy>(); }, "imgPanel"},
    };
    for (const PageCase& c : pages) {
        std::unique_ptr<platform::Node> page = c.make();
        auto* title = dynamic_cast<platform::Label*>(page->FindChild("lblTitle"));
        ASSERT_NE(title, nullptr) << c.name;
        const float top = title->position.y + title->size.y / 2;
        EXPECT_LE(top, borderBottom) << c.name << ": the title reaches into the border";
        // The title's one line (its line height at its size) ends above the first row.
        const float textBottom = top - title->fontSize * title->lineHeight;
        const platform::Node* row = page->FindChild(c.firstRow);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_GE(textBottom, row->position.y + row->size.y / 2)
            << c.name << " overlaps " << c.firstRow;
    }
}

}  // namespace
