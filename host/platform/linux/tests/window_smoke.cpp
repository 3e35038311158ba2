// The real window on a real display (Xvfb in the test run): geometry, the
// host bridge under the pages' policy, navigation limits, drops from another
// process and from the page itself, page events, and a close requested from
// another thread. Exits 77 when there is no display.
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cleanup.h"
#include "drag_source.h"
#include "platform/browser_window.h"
#include "smoke_http_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using folvento::Status;
using folvento::platform::BrowserWindow;

namespace {

// Test runners that follow the Automake convention read this exit code as skipped rather than
// failed.
constexpr int kSkip = 77;
constexpr const char* kTitle = "Folvento PDF";

// What the page and the window reported, shared by the main thread and the
// test's own thread.
class Observations {
public:
    // A line is split at its first equals sign: "right=resolved:null" is stored under "right", and
    // later equals signs stay in the value. A line without one gets an empty value. A label
    // reported twice keeps the last value.
    void report(const std::string& line) {
        const auto equals = line.find('=');
        std::lock_guard lock(mutex_);
        reports_[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
        changed_.notify_all();
    }
    // Nobody waits for echo calls, so there is no notification; they are read after the run.
    void echoed(const std::vector<std::string>& arguments) {
        std::lock_guard lock(mutex_);
        echoCalls_.push_back(arguments);
    }
    void dropped(const fs::path& path) {
        std::lock_guard lock(mutex_);
        drops_.push_back(path);
        changed_.notify_all();
    }
    // The lookup after the wait decides the result. No value means that the time ran out, while an
    // empty string means that the label was reported without a value.
    std::optional<std::string> waitFor(const std::string& label, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return reports_.contains(label); });
        const auto found = reports_.find(label);
        if (found == reports_.end()) return std::nullopt;
        return found->second;
    }
    // Returns as soon as at least this many drops have arrived, or false when the time runs out
    // first.
    bool waitForDrops(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return drops_.size() >= count; });
    }
    // This and the next two return copies, so the caller can go through them without holding the
    // lock.
    std::map<std::string, std::string> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::vector<std::vector<std::string>> echoCalls() {
        std::lock_guard lock(mutex_);
        return echoCalls_;
    }
    std::vector<fs::path> drops() {
        std::lock_guard lock(mutex_);
        return drops_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string> reports_;
    std::vector<std::vector<std::string>> echoCalls_;
    std::vector<fs::path> drops_;
};

class Checks {
public:
    // Called from the main thread and from the user thread. The lock keeps the count right and the
    // printed line together with it.
    void expect(bool condition, const std::string& what) {
        std::lock_guard lock(mutex_);
        std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
        std::fflush(stdout);
        if (!condition) ++failures_;
    }
    void note(const std::string& what) {
        std::printf("note %s\n", what.c_str());
        std::fflush(stdout);
    }
    // Takes no lock because main reads it only after joining the user thread.
    int failures() const { return failures_; }

private:
    std::mutex mutex_;
    int failures_ = 0;
};

// Runs `step` on the main thread (where GTK lives) and waits for it.
void onMainThread(std::function<void()> step) {
    // The promise lives on this stack frame, and the callback gets a pointer to it. That works
    // because this function does not return before the promise is fulfilled.
    std::promise<void> done;
    struct Call {
        std::function<void()> step;
        std::promise<void>* done;
    };
    // GLib callbacks carry a single pointer, so the step and the promise travel in one heap
    // object, which the callback deletes.
    auto* call = new Call{std::move(step), &done};
    // A null context stands for the default one. If another thread owns it, the call is queued
    // until that thread's loop gets to it, so the main loop must be running or the wait below
    // never ends.
    g_main_context_invoke(
        nullptr,
        [](gpointer pointer) {
            auto* call = static_cast<Call*>(pointer);
            call->step();
            // Set only after the step has finished, so whatever the step wrote through its
            // captured references can be read once the wait is over.
            call->done->set_value();
            delete call;
            return G_SOURCE_REMOVE;
        },
        call);
    done.get_future().wait();
}

bool commandExists(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Presses at (x0, y0), moves in small steps to (x1, y1) and releases, as a
// hand would; drags need several motions to start and to be accepted.
void dragWithPointer(int x0, int y0, int x1, int y1) {
    std::ostringstream command;
    command << "xdotool mousemove " << x0 << ' ' << y0 << " sleep 0.2 mousedown 1 sleep 0.2";
    constexpr int steps = 24;
    // Multiplying before dividing makes the last step land exactly on the target. From x 100 to
    // 340 each of the 24 steps moves 10 pixels, and with the pauses the movement takes at least
    // 1.2 seconds.
    for (int i = 1; i <= steps; ++i)
        command << " mousemove " << x0 + (x1 - x0) * i / steps << ' ' << y0 + (y1 - y0) * i / steps << " sleep 0.05";
    // One more motion of a single pixel, then a pause, gives the window under the pointer a last
    // event and time to answer before the button is released.
    command << " sleep 0.4 mousemove " << x1 + 1 << ' ' << y1 << " sleep 0.4 mouseup 1";
    (void)std::system(command.str().c_str());
}

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// A snapshot that can be taken on the GTK thread and read on another. Positions are in screen
// coordinates, and frame includes the window manager's decorations.
struct Geometry {
    GdkRectangle frame{};
    GdkRectangle workArea{};
    ScreenPoint viewOrigin;
    bool active = false;
    bool viewFocused = false;
    std::string title;
};

// Must run on the main thread, with the window already realised, since the GDK windows it asks
// about do not exist before that.
Geometry measure(BrowserWindow& window) {
    auto* gtkWindow = static_cast<GtkWindow*>(window.nativeHandle());
    Geometry geometry;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(gtkWindow));
    gdk_window_get_frame_extents(surface, &geometry.frame);
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtkWindow));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display need not have a primary monitor; the first one is used then.
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    gdk_monitor_get_workarea(monitor, &geometry.workArea);
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(gtkWindow));
    gdk_window_get_origin(gtk_widget_get_window(view), &geometry.viewOrigin.x, &geometry.viewOrigin.y);
    geometry.active = gtk_window_is_active(gtkWindow);
    geometry.viewFocused = gtk_widget_has_focus(view);
    geometry.title = gtk_window_get_title(gtkWindow);
    return geometry;
}

// Rounds down for negative values too, where plain division rounds towards zero. For -35 it gives
// -(36 / 2) = -18, while -35 / 2 would be -17. Negative values arise when the work area is smaller
// than the window.
int floorHalf(int value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

// Turns "10,20,30,40" into four integers. An item that does not start with a number makes stoi
// throw.
std::vector<int> numbers(const std::string& list) {
    std::vector<int> values;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) values.push_back(std::stoi(item));
    return values;
}

// The page's internal drag, then a file dragged in from another process.
void exerciseDrops(Checks& checks, Observations& seen, const Geometry& geometry, const std::vector<int>& points,
                   const fs::path& droppedFile, const char* self) {
    // A missing tool is noted and not counted as a failure, so the other checks still decide the
    // result.
    if (!commandExists("xdotool")) {
        checks.note("xdotool missing: drag and drop not exercised");
        return;
    }
    // The list holds x and y of the place to drag from, then x and y of the place to drop on, both
    // relative to the page. Adding the view's origin gives the screen positions the pointer needs.
    const ScreenPoint source{geometry.viewOrigin.x + points[0], geometry.viewOrigin.y + points[1]};
    const ScreenPoint target{geometry.viewOrigin.x + points[2], geometry.viewOrigin.y + points[3]};
    dragWithPointer(source.x, source.y, target.x, target.y);
    const auto internal = seen.waitFor("internal", 5s);
    checks.expect(internal == "arrastre interno", "a drag inside the page reaches the page's drop handler (" +
                                                      internal.value_or("no drop") + ")");
    // The check is that something does not happen, so a drop wrongly handed to the host gets a
    // moment to arrive first.
    std::this_thread::sleep_for(300ms);
    checks.expect(seen.drops().empty(), "a drag inside the page is not taken for a dropped file");

    // The URI form encodes the spaces, the ñ and the # of the file name, so the receiving side has
    // to decode them to find the path again.
    gchar* uri = g_filename_to_uri(droppedFile.c_str(), nullptr, nullptr);
    const std::string command = std::string("'") + self + "' --drag-source '" + uri + "'";
    g_free(uri);
    // The helper is this same program, started with the option that main looks for first. The pipe
    // carries its progress lines.
    FILE* helper = ::popen(command.c_str(), "r");
    char line[128] = {};
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // fgets blocks until the helper has printed and flushed its first line. If it ends without a
    // window, there is no such line and ready is false.
    const bool ready = helper && std::fgets(line, sizeof line, helper) &&
                       std::sscanf(line, "ready %d %d %d %d", &x, &y, &width, &height) == 4;
    const GdkRectangle helperBox{x, y, width, height};
    // If the two windows overlapped, the press could land on the window under test instead of the
    // helper, and the result would say nothing about drops. The case is noted rather than failed.
    if (!ready || gdk_rectangle_intersect(&helperBox, &geometry.frame, nullptr)) {
        checks.note("the drag source window could not be placed beside the window: file drop not exercised");
    } else {
        // Drags from the middle of the helper to a point 150 pixels below the place used for the
        // internal drag.
        dragWithPointer(x + width / 2, y + height / 2, target.x, target.y + 150);
        checks.expect(seen.waitForDrops(1, 5s), "a file dragged in from another program is handed to the host");
        const auto drops = seen.drops();
        // Exactly one drop is expected, so neither a repeated report nor one from the earlier
        // internal drag would pass.
        checks.expect(drops.size() == 1 && drops.front() == droppedFile,
                      "the dropped file arrives as its local path: " + (drops.empty() ? "" : drops.front().string()));
    }
    // pclose waits for the helper to exit, which it does after its drag or, without one, when its
    // own time limit runs out.
    if (helper) ::pclose(helper);
}

// Gives the run a home of its own, so nothing of the user's is read or written.
fs::path isolatedHome() {
    // Called before any GTK call or thread, because libraries read these variables as they start
    // and setenv must not race with readers in other threads.
    char pattern[] = "/tmp/folvento-smoke-XXXXXX";
    const fs::path home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    return home;
}

}  // namespace

int main(int argc, char** argv) {
    // This comes before everything else, as the helper needs no home or servers of its own. It
    // inherits the environment its parent has already isolated.
    if (argc == 3 && std::string(argv[1]) == "--drag-source") return folvento::platform::smoke::runDragSource(argv[2]);
    if (std::getenv("DISPLAY") == nullptr) {
        std::puts("SKIP: DISPLAY is not set; the window smoke test needs an X display (Xvfb).");
        return kSkip;
    }
    const fs::path home = isolatedHome();
    // Locals are destroyed in reverse order, so declaring this first means that the window and the
    // servers are gone before their folder is deleted.
    folvento::ScopedCleanup removeHome([&] { fs::remove_all(home); });
    Checks checks;
    // Declared before the window, whose callbacks keep references to it.
    Observations seen;

    // Two servers on different ports are two origins to the browser, even with the same files. The
    // second exists only to show that nothing is ever requested from it.
    folvento::platform::smoke::SmokeHttpServer pages(FOLVENTO_SMOKE_PAGES);
    folvento::platform::smoke::SmokeHttpServer elsewhere(FOLVENTO_SMOKE_PAGES);
    if (!pages.start() || !elsewhere.start()) {
        std::puts("FAIL could not listen on 127.0.0.1");
        return 1;
    }

    const fs::path dataFolder = home / ".cache" / "FolventoPDF" / "WebView2";
    // A space, a letter outside ASCII and a # make the name depend on correct encoding and
    // decoding along the whole way of the drop.
    const fs::path droppedFile = home / "Informe caña #1 (copia).pdf";
    std::ofstream(droppedFile) << "%PDF-1.4\n";

    folvento::platform::WindowSettings settings{kTitle, 1060, 780, dataFolder, pages.origin(), {}, {}, false, {}};
    auto created = folvento::platform::createBrowserWindow(settings);
    if (!created) {
        std::printf("FAIL createBrowserWindow: %s\n", created.error().text().c_str());
        return 1;
    }
    BrowserWindow& window = **created;

    const auto bindChecked = [&](const std::string& name, std::size_t count, folvento::platform::HostFunction fn) {
        const Status bound = window.bind(name, count, std::move(fn));
        checks.expect(bound.has_value(), "bind " + name + (bound ? "" : ": " + bound.error().text()));
    };
    // Reading the first argument relies on the declared count of 1: the bridge refuses calls with
    // another number before they get here, as the expectations below confirm. The text "fallo"
    // makes the function fail, to show how a failure reaches the page.
    bindChecked("smokeEcho", 1, [&](const std::vector<std::string>& arguments) -> Status {
        seen.echoed(arguments);
        if (arguments.front() == "fallo") return folvento::fail("No se pudo copiar el PDF.");
        return {};
    });
    bindChecked("smokeReport", 1, [&](const std::vector<std::string>& arguments) -> Status {
        seen.report(arguments.front());
        return {};
    });
    bindChecked("smokeDone", 0, [&](const std::vector<std::string>&) -> Status {
        // As the close function of the pages does: the close waits until this call has returned.
        window.requestClose();
        // The handle is read directly after the close request. If it is still there, the window
        // was not destroyed underneath the running call.
        seen.report(window.nativeHandle() != nullptr ? "done=deferred" : "done=closed in place");
        return {};
    });
    checks.expect(!window.bind("smokeEcho", 1, [](const auto&) -> Status { return {}; }), "a name is bound once");
    checks.expect(!window.bind("no-es-un-nombre", 0, [](const auto&) -> Status { return {}; }),
                  "a name that is no identifier is refused");
    window.onFileDropped([&](const fs::path& path) { seen.dropped(path); });
    // The page learns the second origin from the query, which the server cuts off before it looks
    // for the file.
    const Status navigated = window.navigate(pages.origin() + "/?otro=" + elsewhere.origin());
    checks.expect(navigated.has_value(),
                  "the first navigation shows the window" + (navigated ? "" : ": " + navigated.error().text()));
    // Measured as soon as navigate returns and before run, so size, position and focus must
    // already be settled by then.
    const Geometry atStart = measure(window);
    checks.expect(atStart.frame.width == 1060 && atStart.frame.height == 780,
                  "outer size with frame is 1060 x 780 (" + std::to_string(atStart.frame.width) + " x " +
                      std::to_string(atStart.frame.height) + ")");
    // On a work area 1280 pixels wide that starts at 0, the left edge is (1280 - 1060) / 2 = 110.
    // On one of 1024 it is -18, so the window overhangs both sides equally.
    const int left = atStart.workArea.x + floorHalf(atStart.workArea.width - 1060);
    const int top = atStart.workArea.y + floorHalf(atStart.workArea.height - 780);
    checks.expect(atStart.frame.x == left && atStart.frame.y == top,
                  "centred on the work area at " + std::to_string(left) + "," + std::to_string(top) + " (" +
                      std::to_string(atStart.frame.x) + "," + std::to_string(atStart.frame.y) + ")");
    checks.expect(atStart.active && atStart.viewFocused, "active with the keyboard focus in the page once shown");
    checks.expect(fs::is_directory(dataFolder / "data") && fs::is_directory(dataFolder / "cache"),
                  "browser data kept under the user-data folder");

    checks.expect(!window.bind("late", 0, [](const auto&) -> Status { return {}; }),
                  "binding after the first navigation is refused");

    // The page drives most of the run; this thread does what a user and the
    // close watcher would do.
    std::thread user([&] {
        // The value reported with "ready" is the list of drag coordinates that exerciseDrops uses.
        const auto ready = seen.waitFor("ready", 20s);
        checks.expect(ready.has_value(), "the page ran its bridge checks");
        if (ready) {
            Geometry now;
            // GTK may be used only from the main thread, so this thread asks for the measurement
            // there and waits for it.
            onMainThread([&] { now = measure(window); });
            checks.expect(now.title == kTitle, "the title stays '" + std::string(kTitle) + "' (" + now.title + ")");
            exerciseDrops(checks, seen, now, numbers(*ready), droppedFile, argv[0]);
            if (const char* shot = std::getenv("FOLVENTO_SMOKE_SCREENSHOT"))
                (void)std::system(("import -window root '" + std::string(shot) + "'").c_str());
            // After the C++ escapes are resolved, the JSON still holds an escaped quote and an
            // escaped backslash, besides a raw closing tag and U+2028. The "event" row below
            // expects the name with just the JSON escapes undone.
            onMainThread([&] {
                window.notifyPage("smoke-event",
                                  "{\"name\":\"a</script>\u2028b\\\"'\\\\c.pdf\",\"size\":3}");
            });
        }
        // The result is not looked at. If the page never finishes, the window is closed after 20
        // seconds anyway, so run returns and the missing reports show up as failures.
        seen.waitFor("done", 20s);
        // Again from this thread, twice, as the close watcher may do: the window closes once.
        window.requestClose();
        window.requestClose();
    });

    // Blocks until the window is destroyed. The user thread is joined only afterwards, since its
    // steps on the main thread need this loop to run.
    window.run();
    user.join();
    checks.expect(window.nativeHandle() == nullptr, "run returns once the window is destroyed");

    const auto reports = seen.reports();
    // A label that never arrived becomes "(none)", so it fails its comparison with a readable
    // value.
    const auto reported = [&](const std::string& label) {
        const auto found = reports.find(label);
        return found == reports.end() ? std::string("(none)") : found->second;
    };
    struct Expected {
        const char* label;
        std::string value;
        const char* what;
    };
    // Three rows share this text. The "direct" row cuts off the leading "rejected:string:" and
    // puts "rejected:object:Error " in its place, because without the wrapper the page sees an
    // Error object with the same message.
    const std::string wrongCall = "rejected:string:Llamada no válida a smokeEcho: lleva un argumento de texto.";
    const Expected expectations[] = {
        {"globals", "function,function,function", "bound names are global functions under the page's policy"},
        {"right", "resolved:null", "a right call resolves with null"},
        {"none", wrongCall, "too few arguments are refused"},
        {"two", wrongCall, "too many arguments are refused"},
        {"number", wrongCall, "a number for a string is refused"},
        {"failure", "rejected:string:No se pudo copiar el PDF.", "a host failure rejects with its text as a string"},
        {"direct", "rejected:object:Error " + wrongCall.substr(std::string("rejected:string:").size()),
         "a direct post without the wrapper is checked too"},
        {"popup", "true", "no new window opens"},
        {"stored", "nothing", "local storage, cookies and databases keep nothing"},
        {"event", "a</script>\u2028b\"'\\c.pdf", "a page event carries its JSON detail intact"},
        {"second", "function,function,function", "a document reached by a link has the host functions"},
        {"second-right", "null", "and they work there"},
        {"stayed", "/second.html", "other origins and file: are not navigated to"},
        {"done", "deferred", "a close asked for inside a host function happens after it returns"},
    };
    for (const auto& expected : expectations)
        checks.expect(reported(expected.label) == expected.value,
                      std::string(expected.what) + ": " + expected.label + "=" + reported(expected.label));
    // The explicit length 7 below keeps the NUL between "QUJD" and "!!", which a plain literal
    // would end at. Each EF BF BD is one U+FFFD in UTF-8.
    const auto calls = seen.echoCalls();
    // U+0000 and lone surrogate halves (as U+FFFD, one each) reach the host with the rest.
    const std::string whole = std::string("QUJD\0!!", 7) + "\xEF\xBF\xBD!\xEF\xBF\xBD";
    // The comparison covers number, order and content: the wrong calls from the rows above must
    // leave no trace among these four.
    checks.expect(calls == std::vector<std::vector<std::string>>{{"hola"}, {"fallo"}, {whole}, {"hola"}},
                  "refused calls never reach the host function (" + std::to_string(calls.size()) + " calls)");
    checks.expect(elsewhere.requestCount() == 0, "the other origin got no request");

    // The window goes first, while everything its callbacks refer to is still alive.
    created->reset();
    std::printf("%s: %d failure(s)\n", checks.failures() == 0 ? "PASS" : "FAIL", checks.failures());
    return checks.failures() == 0 ? 0 : 1;
}
