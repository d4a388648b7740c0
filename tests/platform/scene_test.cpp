/*
 * Checks node lookup, transforms, lifecycle callbacks and scene loading. The lookup and transform
 * tests use bare nodes with no application, while the others drive one through Advance, which runs
 * 60 frames for a second of time. Recorder nodes append their callbacks to a log that several
 * nodes can share, so the order between nodes is compared as well. Destroying a node or calling
 * Load takes full effect at the end of a frame, so expectations before and after Advance differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/button.h"

namespace platform::test {

namespace {

// ---- Nodes ------------------------------------------------------------------------------

class Recorder : public Node {
public:
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void Start() override { log->push_back(name + ".Start"); }
    void Update(float) override { log->push_back(name + ".Update"); }
    void OnEnable() override { log->push_back(name + ".OnEnable"); }
    void OnDisable() override { log->push_back(name + ".OnDisable"); }
    void OnDestroy() override { log->push_back(name + ".OnDestroy"); }
    std::vector<std::string>* log;
};

// Find takes the whole string as one node name and searches at any depth, while FindPath walks
// down from the root, one name per step.
TEST(Nodes, FindByNameAndByPath) {
    Node root("root");
    Node* menu = root.Add("Menu");
    Node* panel = menu->Add("Panel");
    Node* ok = panel->Add("BtnOk");
    Node* hidden = root.Add("Hidden");
    Node* deep = hidden->Add("Deep");
    hidden->SetActive(false);

    // A nullptr means that lookup must miss. Empty path steps are skipped, so "/Menu//Panel/"
    // reaches Panel, but an empty query matches nothing, not even the root.
    struct Case {
        const char* query;
        Node* byName;
        Node* byPath;
    } cases[] = {
        {"Menu", menu, menu},
        {"Menu/Panel", nullptr, panel},
        {"Menu/Panel/BtnOk", nullptr, ok},
        {"/Menu//Panel/", nullptr, panel},
        {"BtnOk", ok, nullptr},  // a path needs every step
        {"Menu/Nope", nullptr, nullptr},
        {"Deep", deep, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(root.Find(c.query), c.byName) << c.query;
        EXPECT_EQ(root.FindPath(c.query), c.byPath) << c.query;
    }
    // Deep was never switched off itself; it counts as inactive because its parent Hidden is.
    EXPECT_EQ(root.Find("Deep", /*includeInactive=*/false), nullptr);
    EXPECT_EQ(ok->Path(), "Menu/Panel/BtnOk");
    ok->Destroy();
    EXPECT_EQ(root.Find("BtnOk"), nullptr);  // destroyed nodes are not found
}

TEST(Nodes, WorldTransformComposesParentFirst) {
    Node root;
    Node* parent = root.Add("P");
    parent->position = {100, 50, 0};
    // Degrees, turning x towards y. Moving before scaling and turning would give (-100, 220) in
    // place of (100, 70).
    parent->rotation = 90;
    parent->scale = {2, 2, 1};
    Node* child = parent->Add("C");
    child->position = {10, 0, 0};
    Vec2 w = child->WorldPosition();
    // (10, 0) scaled by 2 is (20, 0), turned 90 degrees is (0, 20), moved to (100, 70).
    EXPECT_NEAR(w.x, 100, 1e-4);
    EXPECT_NEAR(w.y, 70, 1e-4);
    child->size = {10, 10};
    // The 10 by 10 box is 20 by 20 in the world, so it covers 90 to 110 in x and 60 to 80 in y.
    EXPECT_TRUE(child->ContainsWorldPoint({100, 70}));
    EXPECT_TRUE(child->ContainsWorldPoint({109, 79}));  // half size 5, scaled by 2
    EXPECT_FALSE(child->ContainsWorldPoint({111, 70}));
    child->pivot = {0, 1};  // top left corner on the position: the centre moves right and down
    // Centre (5, -5) is (15, -5) in the parent, scaled (30, -10), turned (10, 30), moved (110, 80).
    Vec2 c = child->WorldCentre();
    EXPECT_NEAR(c.x, 110, 1e-4);
    EXPECT_NEAR(c.y, 80, 1e-4);
    EXPECT_TRUE(child->ContainsWorldPoint(c));
}

// OnEnable is logged as the node is added, Start and the first Update share frame 1, and frame 2
// brings Update alone.
TEST_F(AppTest, StartOnceThenUpdateEveryFrameWhileActive) {
    std::vector<std::string> log;
    auto* a = app.World().Add<Recorder>("a", &log);
    app.Advance(2.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnEnable", "a.Start", "a.Update", "a.Update"}));
    log.clear();
    a->SetActive(false);
    app.Advance(1.0 / 60);
    a->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(AppTest, ANodeCreatedInactiveStartsInTheFrameAfterItIsActivated) {
    std::vector<std::string> log;
    auto* dialog = app.World().Add<Recorder>("d", &log);
    dialog->SetActive(false);  // as a scene builder hides its dialogs
    app.Advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"d.OnEnable", "d.OnDisable"}));
    EXPECT_FALSE(dialog->Started());
    log.clear();
    dialog->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"d.OnEnable"}));  // Start waits for the frame
    app.Advance(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"d.OnEnable", "d.Start", "d.Update"}));
}

TEST_F(AppTest, EnableAndDisableAlternateThroughMovesAndDestruction) {
    std::vector<std::string> log;
    auto* hidden = app.World().Add("Hidden");
    hidden->SetActive(false);
    // n is active itself but not in the hierarchy, so adding it logs no OnEnable.
    auto* n = hidden->Add<Recorder>("n", &log);  // added under an inactive parent
    EXPECT_TRUE(log.empty());
    n->SetParent(&app.World());  // moved into the active tree
    n->SetActive(true);          // already active: nothing more
    auto* other = app.World().Add("Other");
    n->SetParent(other);  // active to active: no flip
    n->SetParent(hidden);
    n->SetActive(false);  // already disabled: nothing more
    n->Destroy();
    app.Advance(1.0 / 60);
    EXPECT_EQ(log, (std::vector<std::string>{"n.OnEnable", "n.OnDisable", "n.OnDestroy"}));
}

TEST_F(AppTest, ActivityFlipsReachOnlyTheChildrenWhoseStateChanged) {
    std::vector<std::string> log;
    auto* parent = app.World().Add<Recorder>("p", &log);
    auto* on = parent->Add<Recorder>("on", &log);
    auto* off = parent->Add<Recorder>("off", &log);
    off->SetActive(false);
    log.clear();
    parent->SetActive(false);
    // Children are disabled before their parent, and further down they are enabled after it. off
    // is missing here because it was already inactive.
    EXPECT_EQ(log, (std::vector<std::string>{"on.OnDisable", "p.OnDisable"}));
    EXPECT_FALSE(on->ActiveInHierarchy());
    EXPECT_TRUE(on->ActiveSelf());
    log.clear();
    off->SetActive(true);  // parent inactive: no enable yet
    EXPECT_TRUE(log.empty());
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p.OnEnable", "on.OnEnable", "off.OnEnable"}));
}

TEST_F(AppTest, DestroyIsDeferredToTheEndOfTheFrame) {
    std::vector<std::string> log;
    auto* victim = app.World().Add<Recorder>("victim", &log);
    victim->Add<Recorder>("child", &log);
    Lifetime owner;
    bool stillThere = false;
    app.OnFrame(owner, [&](float) {
        if (app.FrameCount() != 2) return;
        // Frame callbacks run ahead of node updates, and a destroyed node is skipped, so frame 2
        // logs no Update.
        victim->Destroy();
        stillThere = victim->IsDestroyed() && victim->Parent() == &app.World();  // pointer valid
    });
    app.Advance(3.0 / 60);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(app.World().Children().size(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"victim.OnEnable", "child.OnEnable", "victim.Start",
                                             "victim.Update", "child.Start", "child.Update",
                                             "child.OnDisable", "child.OnDestroy",
                                             "victim.OnDisable", "victim.OnDestroy"}));
}

// ---- Scenes -----------------------------------------------------------------------------

class SceneTest : public AppTest {
protected:
    // Register stores a builder that fills the scene root on loading; nothing is built here, so
    // builtMenus stays 0 until a load.
    void SetUp() override {
        app.Scenes().Register("MainMenu", [this](Node& root) {
            ++builtMenus;
            root.Add("PageMain");
            Node* keeper = root.Add("Panel")->Add("Keeper");  // kept from deep in the tree
            keeper->dontDestroy = true;
        });
        app.Scenes().Register("Game", [](Node& root) { root.Add("Board"); });
    }
    int builtMenus = 0;
};

TEST_F(SceneTest, LoadingASceneDestroysTheOtherButKeepsMarkedNodes) {
    ASSERT_TRUE(app.Scenes().LoadNow("MainMenu"));
    Node* page = app.Scenes().Find("PageMain");
    Node* keeper = app.Scenes().Find("Keeper");
    ASSERT_TRUE(page && keeper);
    // The token can still be asked once the page is gone, when the page pointer may not be
    // followed.
    LifeToken pageLife = page->Life().Token();

    // Load accepts the request and leaves the switch to the end of the frame, unlike LoadNow,
    // whose nodes were found straight away.
    ASSERT_TRUE(app.Scenes().Load("Game"));
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");  // not before the frame ends
    EXPECT_EQ(app.Scenes().Find("PageMain"), page);
    app.Advance(1.0 / 60);

    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");
    EXPECT_FALSE(pageLife.Alive());
    EXPECT_EQ(app.Scenes().Find("PageMain"), nullptr);
    EXPECT_NE(app.Scenes().Find("Board"), nullptr);
    EXPECT_EQ(app.Scenes().Find("Keeper"), keeper);
    // Keeper was built under Panel, which goes with its scene, so the load moves it directly under
    // the world.
    EXPECT_EQ(keeper->Parent(), &app.World());
    EXPECT_EQ(app.Scenes().SceneRoot()->name, "Game");

    // Back to the menu: a fresh scene is built; the old keeper stays (the game decides
    // whether a second one may live).
    app.Scenes().Load("MainMenu");
    app.Advance(1.0 / 60);
    EXPECT_EQ(builtMenus, 2);
    EXPECT_EQ(app.Scenes().Find("Board"), nullptr);
    EXPECT_NE(app.Scenes().Find("PageMain"), nullptr);
    // Asked through the old pointer because the rebuilt menu has a second node named Keeper, which
    // a search by name could return.
    EXPECT_TRUE(keeper->Life().Alive());
}

TEST_F(SceneTest, UnknownSceneIsRefusedAndNothingChanges) {
    app.Scenes().LoadNow("MainMenu");
    EXPECT_FALSE(app.Scenes().Load("Nowhere"));
    app.Advance(1.0 / 60);
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
    EXPECT_NE(app.Scenes().Find("PageMain"), nullptr);
}

TEST_F(SceneTest, ASoundedButtonLoadsTheOtherSceneATenthLater) {
    // Registering the name again replaces the builder from SetUp.
    app.Scenes().Register("MainMenu", [](Node& root) {
        auto* play = root.Add<Button>("BtnPlay", "btn_play");
        play->size = {200, 80};
        play->AddClickWithSound([&root] { root.App()->Scenes().Load("Game"); });
    });
    app.Scenes().LoadNow("MainMenu");
    Node* play = app.Scenes().Find("BtnPlay");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(app.Input().Tap(WorldToCanvas(play->WorldCentre())), play);
    app.Advance(0.05);
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
    // The two checks sit at frames 3 and 9, on either side of the tenth of a second, which is
    // frame 6.
    app.Advance(0.1);
    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");
    EXPECT_NE(app.Scenes().Find("Board"), nullptr);
    EXPECT_EQ(Audio().OneShots(), (std::vector<std::string>{"audio/ButtonClick"}));
}

TEST_F(SceneTest, TasksOfTheOldSceneDoNotRunAfterTheLoad) {
    app.Scenes().LoadNow("MainMenu");
    int ran = 0;
    // The task belongs to the page and is due in frame 30. The load ends the page in frame 1, and
    // the 60 frames run below go well past the due time.
    app.Tasks().After(app.Scenes().Find("PageMain")->Life(), 0.5, [&] { ++ran; });
    app.Scenes().Load("Game");
    app.Advance(1);
    EXPECT_EQ(ran, 0);
}

}  // namespace

}  // namespace platform::test
