// The packed game as a player sees it on a 1280x800 screen (not 16:9), on a
// bare X server (as on a cabinet) and under a window manager: the window's
// caption is the game's name; in full screen (where the game goes by itself)
// and in a 4:3 window the 16:9 picture is letterboxed, centred between black
// bands, and the GUI (the title's score row and its credit line) lands inside
// the picture. A paused stage shows "PAUSED" blinking, also while another
// window has the focus and after it gets the focus back. The screen is read
// back from the X server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "XScreen.h"
#include "input/IO_Main.h"
#include "input/IO_Record.h"
#include "render/PNG_Write.h"
#include "sys/window/SysDialogs.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 800;
// The game's picture (its view and GUI space) and its caption.
constexpr int32_t kPictureWidth = 640, kPictureHeight = 360;
constexpr const char* kCaption = "Ostrel";
constexpr uint32_t kVkF6 = 0x75;  // the game's full-screen key

enum class ScreenStart {
    Game,            // the game goes to full screen by itself
    HeaderFull,      // the data file's header asks for full screen from the start
    LeaveToWindow,   // the game's key (F6) leaves full screen for a 4:3 window
};

struct ScreenCase {
    const char* name;
    bool windowManager;
    ScreenStart start;
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

struct ScreenRect {
    int32_t x, y, width, height;
};

// Where the picture must be in the window's client area: as large as fits,
// centred.
ScreenRect ScreenTest_Letterbox(const XScreenWindow& w)
{
    const double scale = std::min(double(w.width) / kPictureWidth, double(w.height) / kPictureHeight);
    const int32_t pw = int32_t(kPictureWidth * scale + 0.5), ph = int32_t(kPictureHeight * scale + 0.5);
    return {w.x + (w.width - pw) / 2, w.y + (w.height - ph) / 2, pw, ph};
}

// A temporary folder for one run: the game's data file, its input and saves.
struct ScreenFolder {
    std::string path;
    ScreenFolder()
    {
        char name[] = "/tmp/ostrel_screen_XXXXXX";
        path = mkdtemp(name) ? name : "";
    }
    ~ScreenFolder()
    {
        if (!path.empty() && !HasFailure()) std::system(("rm -rf '" + path + "'").c_str());
    }
    static bool HasFailure() { return testing::Test::HasFailure(); }
    bool Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream f(path + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(f);
    }
};

std::vector<uint8_t> ScreenTest_ReadFile(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// A field of the game's header ("GEN8" chunk): the window size at body
// offsets 60 and 64, the window flags at 68.
uint8_t* ScreenTest_HeaderField(std::vector<uint8_t>& file, size_t offset)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length;
        memcpy(&length, &file[at + 4], 4);
        if (memcmp(&file[at], "GEN8", 4) == 0 && length >= offset + 4 && at + 8 + length <= file.size())
            return &file[at + 8 + offset];
        at += 8 + size_t(length);
    }
    return nullptr;
}

// A "-playback" file: no input until `frame`, then the key pressed for one
// frame and released; nothing after that.
std::vector<uint8_t> ScreenTest_KeyPress(uint32_t key, int32_t frame)
{
    const IOFrameState saved = IO_Frame();
    std::vector<uint8_t> file;
    auto block = [&]() {
        const size_t at = file.size();
        file.resize(at + IO_FRAME_RECORD_BYTES);
        IOFrameRecord_Encode(&file[at]);
    };
    IO_Frame() = IOFrameState{};
    for (int32_t i = 0; i < frame; ++i) block();
    IO_Frame().keyHeld[key] = IO_Frame().keyPressed[key] = 1;
    IO_Frame().lastKey = IO_Frame().currentKey = int32_t(key);
    block();
    IO_Frame() = IOFrameState{};
    IO_Frame().keyReleased[key] = 1;
    IO_Frame().lastKey = int32_t(key);
    block();
    IO_Frame() = IOFrameState{};
    block();
    IO_Frame() = saved;
    return file;
}

// What the screen shows against what it must: empty when it is right.
std::string ScreenTest_Check(const XScreenImage& screen, const XScreenWindow& window, bool fullScreen)
{
    std::ostringstream wrong;
    if (fullScreen && (window.x != 0 || window.y != 0 || window.width != kScreenWidth || window.height != kScreenHeight))
        wrong << "the window does not cover the screen; ";
    if (!fullScreen && (window.width != 1024 || window.height != 768)) wrong << "the window is not 1024x768; ";
    if (window.x < 0 || window.y < 0 || window.x + window.width > screen.width || window.y + window.height > screen.height)
        return wrong.str() + "the window is not wholly on the screen";
    const ScreenRect p = ScreenTest_Letterbox(window);
    // The bands inside the window are black, every pixel.
    int32_t lit = 0;
    for (int32_t y = window.y; y < window.y + window.height; ++y)
        for (int32_t x = window.x; x < window.x + window.width; ++x) {
            const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
            if (!inside && screen.At(x, y) != 0) ++lit;
        }
    if (lit) wrong << lit << " pixels of the bands are not black; ";
    // The picture reaches its rectangle's edges: the title's background has no black pixel.
    int32_t dark = 0;
    for (int32_t x = p.x; x < p.x + p.width; ++x) dark += (screen.At(x, p.y) == 0) + (screen.At(x, p.y + p.height - 1) == 0);
    for (int32_t y = p.y; y < p.y + p.height; ++y) dark += (screen.At(p.x, y) == 0) + (screen.At(p.x + p.width - 1, y) == 0);
    if (dark) wrong << dark << " pixels on the picture's edges are black; ";
    // GUI text in 8-pixel cells, white: the score digits (x 210, y 20-30) and
    // "CREDIT" (x 370, y 345-353), mapped through the picture's rectangle.
    const double s = double(p.width) / kPictureWidth;
    auto cellHasWhite = [&](int32_t gx, int32_t gy0, int32_t gy1) {
        for (int32_t y = p.y + int32_t(gy0 * s); y < p.y + int32_t(gy1 * s); ++y)
            for (int32_t x = p.x + int32_t(gx * s); x < p.x + int32_t((gx + 8) * s); ++x)
                if (screen.At(x, y) == 0xFFFFFF) return true;
        return false;
    };
    for (int32_t cell = 0; cell < 8; ++cell)
        if (!cellHasWhite(210 + 8 * cell, 20, 30)) wrong << "score digit " << cell << " is not drawn; ";
    for (int32_t cell = 0; cell < 6; ++cell)
        if (!cellHasWhite(370 + 8 * cell, 345, 353)) wrong << "credit letter " << cell << " is not drawn; ";
    return wrong.str();
}

void ScreenTest_Save(const XScreenImage& screen, const std::string& path)
{
    std::vector<uint32_t> rgba(screen.rgb.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        const uint32_t c = screen.rgb[i];
        rgba[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    PNG_WriteFile(path.c_str(), reinterpret_cast<const uint8_t*>(rgba.data()), screen.width, screen.height);
}

class GameScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(GameScreen, PictureIsLetterboxedWithTheGuiInsideIt)
{
    const std::string missing = XScreen_Missing();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";
    const ScreenCase& c = GetParam();
    XScreen server;
    std::string why;
    ASSERT_TRUE(server.Start(kScreenWidth, kScreenHeight, c.windowManager, &why)) << why;

    ScreenFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::vector<uint8_t> data = ScreenTest_ReadFile(OSTREL_GAME_DATA);
    ASSERT_FALSE(data.empty());
    XScreenProgram game;
    game.argv = {OSTREL_EXECUTABLE, "-game", folder.path + "/data.win"};
    const bool fullScreen = c.start != ScreenStart::LeaveToWindow;
    if (c.start == ScreenStart::HeaderFull) {
        uint8_t* flags = ScreenTest_HeaderField(data, 68);
        ASSERT_NE(flags, nullptr);
        flags[0] |= 1;
    } else if (c.start == ScreenStart::LeaveToWindow) {
        // A 4:3 window, entered from full screen with the game's key.
        uint8_t* size = ScreenTest_HeaderField(data, 60);
        ASSERT_NE(size, nullptr);
        const uint32_t windowSize[2] = {1024, 768};
        memcpy(size, windowSize, sizeof windowSize);
        ASSERT_TRUE(folder.Write("input.rec", ScreenTest_KeyPress(kVkF6, 60)));
        game.argv.insert(game.argv.end(), {"-playback", folder.path + "/input.rec"});
    }
    ASSERT_TRUE(folder.Write("data.win", data));
    // The session bus library keeps a block for the process's life.
    const std::vector<uint8_t> suppressions = {'l', 'e', 'a', 'k', ':', 'l', 'i', 'b', 'd', 'b', 'u', 's', '\n'};
    ASSERT_TRUE(folder.Write("lsan.supp", suppressions));
    const char* lsan = getenv("LSAN_OPTIONS");
    game.set = {"DISPLAY=" + server.Display(), "SDL_AUDIODRIVER=dummy", "XDG_DATA_HOME=" + folder.path,
                "LSAN_OPTIONS=" + std::string(lsan ? lsan : "") + ":suppressions=" + folder.path + "/lsan.supp"};
    game.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    game.log = folder.path + "/game.log";
    game.folder = folder.path;
    const pid_t pid = XScreen_Spawn(game);
    ASSERT_GT(pid, 0);

    // The screen is read until it is right (or the game ends, or two minutes pass).
    XScreenImage screen;
    XScreenWindow window;
    bool found = false;
    std::string wrong = "nothing read";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline && XScreen_Wait(pid, 0) == -2) {
        found = server.FindWindow(kCaption, &window);
        if (found && server.Read(&screen)) {
            wrong = ScreenTest_Check(screen, window, fullScreen);
            if (wrong.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const int status = XScreen_Stop(pid, 30.0);
    std::ifstream logFile(game.log);
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_TRUE(found) << "no window has the caption \"" << kCaption << "\"\n" << log;
    if (!wrong.empty() && screen.width > 0) ScreenTest_Save(screen, folder.path + "/screen.png");
    EXPECT_EQ(wrong, "") << "window " << window.width << "x" << window.height << "+" << window.x << "+" << window.y
                         << "; the last screen read: " << folder.path << "/screen.png";
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Screens, GameScreen,
                         testing::Values(ScreenCase{"BareServerFullScreen", false, ScreenStart::Game},
                                         ScreenCase{"BareServerFullScreenFromTheStart", false, ScreenStart::HeaderFull},
                                         ScreenCase{"BareServerWindow", false, ScreenStart::LeaveToWindow},
                                         ScreenCase{"WindowManagerFullScreen", true, ScreenStart::Game},
                                         ScreenCase{"WindowManagerWindow", true, ScreenStart::LeaveToWindow}),
                         [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// ---- a paused stage -------------------------------------------------------------------------------

// The game runs in this process on the test's X server (SDL's own X11 video
// in place of the off-screen driver the tests are given), frame by frame on
// the harness's virtual clock, so that the blink's phases are known.
constexpr int32_t kVkCoin = 53, kVkStart = 49, kVkPause = 80;
// "PAUSED" in GUI space: 1.5 x 8-pixel glyphs, centred on x 320 from y 180.
constexpr ScreenRect kPauseLabel = {276, 178, 88, 20};
// The label is lit 30 frames and dark 31: a read every few frames sees both.
constexpr int32_t kPauseBlinkFrames = 61, kPauseReadEvery = 6;

struct PauseCase {
    const char* name;
    bool windowManager;
    bool window;  // left full screen with F6 on the title
    int32_t level;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

// The environment the game's window is made in: this test's display, SDL's
// X11 driver; put back as it was when the test ends, once the window system
// has let go of the display (before its server ends).
class PauseDisplay {
public:
    explicit PauseDisplay(const std::string& display)
    {
        // A window system an earlier test of the program started (on its own
        // driver) lets go first: the game's window opens on this display.
        SysWindow_QuitVideo();
        for (const char* name : {"DISPLAY", "SDL_VIDEODRIVER", "WAYLAND_DISPLAY"}) {
            const char* value = getenv(name);
            m_saved.push_back({name, value ? value : "", value != nullptr});
        }
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
    }
    ~PauseDisplay()
    {
        SysWindow_QuitVideo();
        for (const Saved& s : m_saved) {
            if (s.had) setenv(s.name.c_str(), s.value.c_str(), 1);
            else unsetenv(s.name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> m_saved;
};

// Presses the key for a frame until `done` holds a few frames later: a focus
// change the window reports in the frame of a press clears the keys.
template <typename Done>
bool PauseTest_Press(GameHarness& game, int32_t key, Done done)
{
    for (int32_t tries = 0; tries < 5; ++tries) {
        game.KeyDown(key);
        game.Step();
        game.KeyUp(key);
        game.Step(3);
        if (done()) return true;
    }
    return false;
}

// White pixels of the label's rectangle on the screen, mapped through the
// picture's rectangle in the window.
int32_t PauseTest_LabelPixels(const XScreenImage& screen, const XScreenWindow& window)
{
    const ScreenRect p = ScreenTest_Letterbox(window);
    const double s = double(p.width) / kPictureWidth;
    const int32_t x0 = std::max(0, p.x + int32_t(kPauseLabel.x * s)), y0 = std::max(0, p.y + int32_t(kPauseLabel.y * s));
    const int32_t x1 = std::min(screen.width, p.x + int32_t((kPauseLabel.x + kPauseLabel.width) * s));
    const int32_t y1 = std::min(screen.height, p.y + int32_t((kPauseLabel.y + kPauseLabel.height) * s));
    int32_t white = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) white += screen.At(x, y) == 0xFFFFFF;
    return white;
}

// Steps the game (real time passing too, for the window manager) until the
// window is where it must be: covering the screen, or a 1280x720 window on it.
bool PauseTest_WindowPlaced(GameHarness& game, const XScreen& server, bool window, XScreenWindow* out)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        game.Step();
        if (server.FindWindow(kCaption, out)) {
            const XScreenWindow& w = *out;
            const bool covers = w.x == 0 && w.y == 0 && w.width == kScreenWidth && w.height == kScreenHeight;
            // A window as wide as the screen: its frame's side borders may overhang.
            const bool windowed = !covers && w.width == 1280 && w.height == 720 && w.y >= 0 &&
                                  w.y + w.height <= kScreenHeight;
            if (window ? windowed : covers) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Steps the paused game and reads the screen every few frames until the
// label has been seen lit, dark and lit again (two blinks at most); what was
// seen otherwise. The last screen read stays in `screen`.
std::string PauseTest_SeeBlink(GameHarness& game, const XScreen& server, const XScreenWindow& window,
                               XScreenImage* screen)
{
    // Lit: most of the label's white (891 pixels at scale 2); dark: hardly
    // any (stage 5's star field, which runs on while paused, brings up to 112).
    const double s = double(ScreenTest_Letterbox(window).width) / kPictureWidth;
    const int32_t lit = int32_t(150 * s * s), dark = int32_t(40 * s * s);
    std::ostringstream seen;
    int32_t phase = 0;  // 0: waiting for lit, 1: for dark, 2: for lit again
    for (int32_t frames = 0; frames <= 3 * kPauseBlinkFrames; frames += kPauseReadEvery) {
        if (!server.Read(screen)) return "the screen could not be read";
        const int32_t white = PauseTest_LabelPixels(*screen, window);
        seen << white << " ";
        if (phase != 1 && white >= lit) ++phase;
        else if (phase == 1 && white <= dark) ++phase;
        if (phase == 3) return "";
        if (game.GlobalReal("pause") != 1) return "the game is not paused";
        game.Step(kPauseReadEvery);
    }
    return "no blink of \"PAUSED\"; white pixels of its place, read every " + std::to_string(kPauseReadEvery) +
           " frames: " + seen.str();
}

class GamePauseScreen : public testing::TestWithParam<PauseCase> {};

// An error the game shows would open its dialog on the test's display and
// wait for a click that never comes: while the game runs here, each dialog is
// answered at once (an error with Abort, and the error lines still show it).
struct PauseDialogsAnswered {
    PauseDialogsAnswered() { SysDialog_SetBackend(Answer); }
    ~PauseDialogsAnswered() { SysDialog_SetBackend(nullptr); }
    static bool Answer(const SysDialogRequest& request, SysDialogAnswer* answer)
    {
        answer->ok = request.kind == SYS_DIALOG_ERROR;
        return true;
    }
};

TEST_P(GamePauseScreen, PausedLabelBlinksWithAndWithoutTheFocus)
{
    const std::string missing = XScreen_Missing();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";
    const PauseCase& c = GetParam();
    XScreen server;
    std::string why;
    ASSERT_TRUE(server.Start(kScreenWidth, kScreenHeight, c.windowManager, &why)) << why;
    ScreenFolder folder;
    ASSERT_FALSE(folder.path.empty());
    PauseDisplay display(server.Display());
    PauseDialogsAnswered dialogs;

    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    for (int32_t i = 0; i < 300 && game.Room() != room_title; ++i) game.Step();
    ASSERT_EQ(game.Room(), room_title);
    ASSERT_TRUE(game.SettleWindow());
    if (c.window) {
        ASSERT_TRUE(PauseTest_Press(game, int32_t(kVkF6), [&] { return game.GlobalReal("fullscreen") == 0; }));
        ASSERT_TRUE(game.SettleWindow());
    }
    XScreenWindow window;
    ASSERT_TRUE(PauseTest_WindowPlaced(game, server, c.window, &window))
        << "window " << window.width << "x" << window.height << "+" << window.x << "+" << window.y;

    // The stage from its intro, as the title's coin and start lead there.
    game.SetGlobal("level", c.level);
    ASSERT_TRUE(PauseTest_Press(game, kVkCoin, [&] { return game.GlobalReal("credits") == 1; }));
    ASSERT_TRUE(PauseTest_Press(game, kVkStart, [&] { return game.GlobalReal("credits") == 0; }));
    const int32_t stage = c.level == 1 ? room_level_1 : room_level_5;
    for (int32_t i = 0; i < 600 && game.Room() != stage; ++i) game.Step();
    ASSERT_EQ(game.Room(), stage);
    // Early in the stage, while the ship flies in.
    game.Step(30);
    ASSERT_TRUE(PauseTest_Press(game, kVkPause, [&] { return game.GlobalReal("pause") == 1; }));

    XScreenImage screen;
    auto check = [&](const char* when) {
        const std::string wrong = PauseTest_SeeBlink(game, server, window, &screen);
        if (!wrong.empty() && screen.width > 0) ScreenTest_Save(screen, folder.path + "/" + when + ".png");
        EXPECT_EQ(wrong, "") << when << "; the last screen read: " << folder.path << "/" << when << ".png";
    };
    check("paused");

    // Another window takes the focus (a window manager gives it to a new
    // window; a bare server leaves it where it was), then goes away.
    XScreenProgram other;
    other.argv = {"xmessage", "-geometry", "160x40+8+8", "focus"};
    other.set = {"DISPLAY=" + server.Display()};
    const pid_t otherPid = XScreen_Spawn(other);
    ASSERT_GT(otherPid, 0);
    auto stepUntilFocus = [&](bool focus) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.windowManager ? 10 : 1);
        while (std::chrono::steady_clock::now() < deadline && (!c.windowManager || Window_HasFocus() != focus)) {
            game.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return !c.windowManager || Window_HasFocus() == focus;
    };
    EXPECT_TRUE(stepUntilFocus(false)) << "the game kept the focus";
    check("unfocused");
    XScreen_Stop(otherPid, 5.0);
    EXPECT_TRUE(stepUntilFocus(true)) << "the game did not get the focus back";
    check("focused-again");

    EXPECT_TRUE(PauseTest_Press(game, kVkPause, [&] { return game.GlobalReal("pause") == 0; }));
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Screens, GamePauseScreen,
                         testing::Values(PauseCase{"BareServerFullScreenStage1", false, false, 1},
                                         PauseCase{"BareServerWindowStage1", false, true, 1},
                                         PauseCase{"BareServerFullScreenStage5", false, false, 5},
                                         PauseCase{"WindowManagerFullScreenStage1", true, false, 1},
                                         PauseCase{"WindowManagerWindowStage1", true, true, 1},
                                         PauseCase{"WindowManagerFullScreenStage5", true, false, 5},
                                         PauseCase{"WindowManagerWindowStage5", true, true, 5}),
                         [](const testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

}  // namespace
