// The host's one window on Linux: a GtkWindow filled by a WebKitWebView.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/browser_window.h"
#include "platform/linux/bridge_script.h"
#include "platform/linux/camera_permission.h"
#include "platform/linux/downloads.h"
#include "platform/linux/file_chooser.h"
#include "platform/linux/file_drop.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/gtk_session.h"
#include "platform/linux/host_bridge.h"
#include "platform/linux/leave_question.h"
#include "platform/navigation_policy.h"
#include "platform/linux/print_to_file.h"
#include "platform/linux/software_gl.h"
#include "platform/linux/stored_data.h"
#include "platform/linux/web_context.h"
#include "platform/linux/window_placement.h"

namespace folvento::platform {

namespace {

using linux_gtk::GObjectPtr;

// After the host bridge's own script, which runs when each document starts.
void addScriptAtDocumentEnd(WebKitWebView* view, const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
}

// What a close request queued from any thread finds when it runs on the main
// thread: the window, or nothing once it has been destroyed.
struct CloseTarget {
    GtkWindow* window = nullptr;
};

class GtkBrowserWindow final : public BrowserWindow {
public:
    explicit GtkBrowserWindow(std::string allowedOrigin)
        : allowedOrigin_(std::move(allowedOrigin)), closeTarget_(std::make_shared<CloseTarget>()) {}
    GtkBrowserWindow(const GtkBrowserWindow&) = delete;
    GtkBrowserWindow& operator=(const GtkBrowserWindow&) = delete;
    ~GtkBrowserWindow() override;

    Status create(const WindowSettings& settings);

    Status bind(const std::string& name, std::size_t stringArgumentCount, HostFunction function) override {
        return bridge_->bind(name, stringArgumentCount, std::move(function));
    }
    void onFileDropped(FileDropHandler handler) override { fileDrop_->setHandler(std::move(handler)); }
    void notifyPage(const std::string& eventName, const std::string& detailJson) override;
    Status navigate(const std::string& url) override;
    void run() override;
    void requestClose() override;
    void* nativeHandle() override { return window_; }

private:
    WebKitWebView* createView(WebKitWebContext* context);
    void connectViewSignals();

    static void onDestroyed(GtkWidget* window, gpointer self);
    static void onActiveChanged(GObject* window, GParamSpec* property, gpointer self);
    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
    static gboolean closeOnMainThread(gpointer target);
    static gboolean onDeleteEvent(GtkWidget* window, GdkEvent* event, gpointer self);
    static void onViewClose(WebKitWebView* view, gpointer self);
    static gboolean onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);

    std::string allowedOrigin_;
    std::shared_ptr<CloseTarget> closeTarget_;
    GObjectPtr<WebKitWebContext> context_;
    // Our own reference keeps the view, and the objects the bridge and the
    // drop catcher are connected to, valid after the window is destroyed.
    GObjectPtr<WebKitWebView> view_;
    GObjectPtr<GtkWindow> windowObject_;
    GtkWindow* window_ = nullptr;  // none once destroyed
    std::unique_ptr<linux_gtk::HostBridge> bridge_;
    std::unique_ptr<linux_gtk::FileDropCatcher> fileDrop_;
    std::unique_ptr<linux_gtk::DownloadKeeper> downloads_;
    std::unique_ptr<linux_gtk::CameraPermission> camera_;
    std::function<void(const std::string&, const std::string&)> pageEventSent_;
    bool running_ = false;
    bool shown_ = false;  // by the first navigation
    // A close was asked of the page, which has not answered yet; a second
    // request, or a page that no longer runs, closes without asking.
    bool closeAsked_ = false;
    bool pageGone_ = false;
    int outerWidth_ = 0;
    int outerHeight_ = 0;
};

GtkBrowserWindow::~GtkBrowserWindow() {
    if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
    camera_.reset();
    downloads_.reset();
    fileDrop_.reset();
    bridge_.reset();
    if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

Status GtkBrowserWindow::create(const WindowSettings& settings) {
    FOLVENTO_ASSIGN_OR_RETURN(context_, linux_gtk::createWebContext(settings.userDataFolder));
    view_.reset(createView(context_.get()));
    bridge_ = std::make_unique<linux_gtk::HostBridge>(view_.get(), allowedOrigin_);
    fileDrop_ = std::make_unique<linux_gtk::FileDropCatcher>(GTK_WIDGET(view_.get()));
    downloads_ = std::make_unique<linux_gtk::DownloadKeeper>(
        context_.get(), view_.get(),
        [this](const std::string& eventName, const std::string& detailJson) { notifyPage(eventName, detailJson); });
    camera_ = std::make_unique<linux_gtk::CameraPermission>(view_.get(), allowedOrigin_, settings.mockCameraForTests);
    pageEventSent_ = settings.pageEventSentForTests;
    if (settings.printToFileForTests) FOLVENTO_TRY(linux_gtk::printToFile(view_.get(), *settings.printToFileForTests));
    if (!settings.pageScriptForTests.empty()) addScriptAtDocumentEnd(view_.get(), settings.pageScriptForTests);
    connectViewSignals();

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    windowObject_.reset(GTK_WINDOW(g_object_ref(window_)));
    closeTarget_->window = window_;
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroyed), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
    // The title is set once; nothing follows the page's document title.
    gtk_window_set_title(window_, settings.title.c_str());
    gtk_window_set_resizable(window_, TRUE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(onActiveChanged), this);

    outerWidth_ = settings.outerWidth;
    outerHeight_ = settings.outerHeight;
    return {};
}

WebKitWebView* GtkBrowserWindow::createView(WebKitWebContext* context) {
    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    g_object_ref_sink(view);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // WebKitGTK 2.50 prints GPU-backed canvases as black rectangles, and the
    // pages print canvases. The pages read their canvases back (PDF.js, OCR)
    // more than they draw, so the CPU costs little. Recheck on a newer WebKit.
    webkit_settings_set_enable_2d_canvas_acceleration(settings, FALSE);
    linux_gtk::refuseStoredData(settings);
    // Composited layers cost most of a second of shader compilation at a first
    // start, and memory, where GL is only emulated on the CPU.
    if (linux_gtk::glRendersInSoftware())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return view;
}

void GtkBrowserWindow::connectViewSignals() {
    g_signal_connect(view_.get(), "context-menu", G_CALLBACK(onContextMenu), this);
    g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_.get(), "create", G_CALLBACK(onCreate), this);
    g_signal_connect(view_.get(), "close", G_CALLBACK(onViewClose), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    g_signal_connect(view_.get(), "script-dialog", G_CALLBACK(onScriptDialog), this);
    linux_gtk::answerFileChoosers(view_.get());
}

void GtkBrowserWindow::notifyPage(const std::string& eventName, const std::string& detailJson) {
    if (window_ == nullptr) return;
    if (pageEventSent_) pageEventSent_(eventName, detailJson);
    const std::string script = linux_gtk::pageEventScript(eventName, detailJson);
    webkit_web_view_evaluate_javascript(view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

Status GtkBrowserWindow::navigate(const std::string& url) {
    if (window_ == nullptr) return {};
    bridge_->installScript();
    webkit_web_view_load_uri(view_.get(), url.c_str());
    if (shown_) return {};
    // Shown only now: the web process starts while the window manager places
    // the window, instead of after it (about 50 ms of the start).
    shown_ = true;
    linux_gtk::showPlaced(window_, outerWidth_, outerHeight_);
    if (window_ == nullptr || !gtk_widget_get_mapped(GTK_WIDGET(window_)))
        return fail("La ventana no llegó a mostrarse.");
    linux_gtk::presentAndWaitForFocus(window_, GTK_WIDGET(view_.get()));
    return {};
}

void GtkBrowserWindow::run() {
    if (window_ == nullptr) return;
    running_ = true;
    gtk_main();
    running_ = false;
}

void GtkBrowserWindow::requestClose() {
    // Always queued, never run in place: a host function that asks for the
    // close returns before the window goes.
    g_idle_add_full(G_PRIORITY_DEFAULT, closeOnMainThread, new std::shared_ptr<CloseTarget>(closeTarget_),
                    [](gpointer target) { delete static_cast<std::shared_ptr<CloseTarget>*>(target); });
}

gboolean GtkBrowserWindow::closeOnMainThread(gpointer target) {
    GtkWindow* window = (*static_cast<std::shared_ptr<CloseTarget>*>(target))->window;
    if (window != nullptr) gtk_window_close(window);
    return G_SOURCE_REMOVE;
}

// The page decides first: its beforeunload may ask the user to stay. The
// view answers with "close" when the page lets it go.
gboolean GtkBrowserWindow::onDeleteEvent(GtkWidget*, GdkEvent*, gpointer selfPointer) {
    auto& self = *static_cast<GtkBrowserWindow*>(selfPointer);
    if (self.pageGone_ || self.closeAsked_ || !self.shown_) return FALSE;
    self.closeAsked_ = true;
    webkit_web_view_try_close(self.view_.get());
    return TRUE;
}

void GtkBrowserWindow::onViewClose(WebKitWebView*, gpointer selfPointer) {
    auto& self = *static_cast<GtkBrowserWindow*>(selfPointer);
    if (self.window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(self.window_));
}

// A page leaving (or the window closing) with unfinished work asks, in
// Spanish; staying keeps the window, and the next close asks again.
gboolean GtkBrowserWindow::onScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer selfPointer) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) return FALSE;
    const bool leaves = linux_gtk::userChoosesToLeave(view);
    if (!leaves) static_cast<GtkBrowserWindow*>(selfPointer)->closeAsked_ = false;
    webkit_script_dialog_confirm_set_confirmed(dialog, leaves);
    return TRUE;
}

void GtkBrowserWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer selfPointer) {
    static_cast<GtkBrowserWindow*>(selfPointer)->pageGone_ = true;
}

void GtkBrowserWindow::onDestroyed(GtkWidget*, gpointer selfPointer) {
    auto& self = *static_cast<GtkBrowserWindow*>(selfPointer);
    self.window_ = nullptr;
    self.closeTarget_->window = nullptr;
    if (self.running_) gtk_main_quit();
}

void GtkBrowserWindow::onActiveChanged(GObject* window, GParamSpec*, gpointer selfPointer) {
    auto& self = *static_cast<GtkBrowserWindow*>(selfPointer);
    if (gtk_window_is_active(GTK_WINDOW(window))) gtk_widget_grab_focus(GTK_WIDGET(self.view_.get()));
}

gboolean GtkBrowserWindow::onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                         gpointer) {
    return TRUE;
}

gboolean GtkBrowserWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer selfPointer) {
    const auto& self = *static_cast<const GtkBrowserWindow*>(selfPointer);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // Also catches a file dropped where the page does not take it, which would open file://.
            if (uri != nullptr && isAllowedNavigation(uri, self.allowedOrigin_)) return FALSE;
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

std::string windowUnavailableText() {
    return "No se pudo abrir la ventana. Comprueba que WebKitGTK 4.1 (libwebkit2gtk-4.1) esté instalado.";
}

Result<std::unique_ptr<BrowserWindow>> createBrowserWindow(const WindowSettings& settings) {
    const auto origin = originOf(settings.allowedOrigin);
    if (!origin) return fail("Origen de la ventana no válido: «" + settings.allowedOrigin + "».");
    if (settings.outerWidth <= 0 || settings.outerHeight <= 0) return fail("Tamaño de ventana no válido.");
    FOLVENTO_TRY(linux_gtk::ensureGtk());
    auto window = std::make_unique<GtkBrowserWindow>(*origin);
    FOLVENTO_TRY(window->create(settings));
    return window;
}

}  // namespace folvento::platform
