/*
 * Puts a WebKit view in a GTK window and carries the traffic between its page and the program. The
 * constructor starts composing the index page on another thread, registers the qelvo scheme that
 * serves it, begins the load, and only then builds the window and the services around the view.
 * Batches reach the page through send; its messages return through onMessage to the attached
 * runtime, and its questions through onQuestion to a handler. Callbacks that need state get the
 * one Impl as their user data. run blocks until the window is destroyed.
 */
#include "host.h"

#include "assets.h"
#include "download_folder.h"
#include "drop_catcher.h"
#include "first_page.h"
#include "font_stacks.h"
#include "gl_renderer.h"
#include "identity.h"
#include "main_window.h"
#include "media_server.h"
#include "native_dialogs.h"
#include "platform/glib_dispatcher.h"
#include "system_clipboard.h"
#include "window_ops.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <future>

namespace qelvo::desktop {

namespace {

// WebKit hands the path part to Impl::serve: here that is /index.html, the one path answered from
// the composed page.
constexpr const char* pageUri = "qelvo://app/index.html";

// The page stays the page: a drop of a file where nothing takes it, or a
// link, must not navigate the window away. Web links the user follows open
// in the system's browser.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A new-window request for a qelvo address does not pass here; it is not a web link either, so
    // it ends up ignored below.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && g_str_has_prefix(uri, "qelvo://"))
        return FALSE;
    bool web = g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://");
    // Without a user gesture a web address is dropped and no browser opens.
    if (web && webkit_navigation_action_is_user_gesture(action))
        g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

// Takes the host's own flags out of args so that later readers see only the rest. The match is
// exact and removes the first occurrence: "--automation", "--server", "U" sets automation and
// leaves "--server", "U".
HostOptions takeHostOptions(std::vector<std::string>& args) {
    HostOptions options;
    for (auto [name, flag] : {std::pair{"--automation", &options.automation},
                              std::pair{"--report-first-paint", &options.reportFirstPaint},
                              std::pair{"--trace-batches", &options.traceBatches}}) {
        auto it = std::find(args.begin(), args.end(), name);
        if (it != args.end()) {
            *flag = true;
            args.erase(it);
        }
    }
    return options;
}

// Holds what the callbacks work on, at a fixed heap address because WebKit and GTK keep raw
// pointers to it.
struct Host::Impl final : ui::Transport {
    HostOptions options;
    // Declared before the clipboard, downloads and services that are built with it, so it is
    // destroyed after them.
    platform::GlibDispatcher dispatcher;
    std::unique_ptr<WindowOps> windowOps;
    std::unique_ptr<NativeDialogs> dialogs;
    std::unique_ptr<SystemClipboard> clipboard;
    std::unique_ptr<DownloadFolder> downloads;
    std::unique_ptr<DropCatcher> drops;
    MediaServer media;
    std::unique_ptr<platform::Services> services;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
    ui::Runtime* runtime = nullptr;
    QuestionHandler question;
    // Made on a thread of its own while the engine starts.
    std::shared_future<std::string> page;

    void send(std::string batchJson) override {
        // As a string argument: the page's JSON.parse reads a large batch
        // faster than the script parser reads the same text as a literal.
        static constexpr char body[] = "qelvo.applyJson(batch)";
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        // The variant takes over the copy made by g_strndup, so nothing is freed here. The batch
        // must be valid UTF-8, as GVariant strings require.
        g_variant_dict_insert_value(&args, "batch",
                                    g_variant_new_take_string(g_strndup(batchJson.data(), batchJson.size())));
        webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_dict_end(&args), nullptr,
                                                       nullptr, nullptr, nullptr, nullptr);
    }

    static void serve(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        std::string_view path = webkit_uri_scheme_request_get_path(request);
        // get waits for the composing thread if it is not done yet, and the text is copied out of
        // the shared future, so a reload is served the same page again.
        auto asset =
            path == "/index.html" ? Asset{self->page.get(), "text/html; charset=utf-8"} : readAsset(path);
        if (!asset) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        auto size = static_cast<gint64>(asset->bytes.size());
        // Moves the text into a heap string that the GBytes points into without another copy. The
        // free function deletes it with the last reference, which may be dropped after this
        // function returns, as WebKit reads the stream later.
        auto* owned = new std::string(std::move(asset->bytes));
        GBytes* bytes = g_bytes_new_with_free_func(
            owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
        std::string type(asset->contentType);
        webkit_uri_scheme_response_set_content_type(response, type.c_str());
        webkit_uri_scheme_response_set_status(response, 200, nullptr);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        // Messages that come before attach, or that are not strings, are dropped.
        if (!self->runtime || !jsc_value_is_string(value)) return;
        char* text = jsc_value_to_string(value);
        self->runtime->receive(text);
        g_free(text);
    }

    static gboolean onQuestion(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer data) {
        auto* self = static_cast<Impl*>(data);
        char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        // Parse exceptions are off: a value that is not a string is parsed as empty text, which is
        // discarded like malformed JSON and answered with an error.
        auto question = nlohmann::json::parse(text ? text : "", nullptr, false);
        g_free(text);
        if (!self->question || question.is_discarded()) {
            webkit_script_message_reply_return_error_message(reply, "unknown question");
            return TRUE;
        }
        // The answer may come after this handler returns, so the reply and the script context are
        // kept until then.
        webkit_script_message_reply_ref(reply);
        JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
        // The reply object must be answered exactly once; a handler that drops
        // its Reply without calling it leaves the page's promise pending.
        auto answered = std::make_shared<bool>(false);
        // Copies of this function share the flag: a second call returns before touching the reply
        // and context that the first one released.
        self->question(question, [reply, js, answered](const nlohmann::json& answer) {
            if (*answered) return;
            *answered = true;
            // The replace handler puts U+FFFD for invalid UTF-8, where a default dump would throw.
            std::string json = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            JSCValue* result = jsc_value_new_string(js, json.c_str());
            webkit_script_message_reply_return_value(reply, result);
            g_object_unref(result);
            webkit_script_message_reply_unref(reply);
            g_object_unref(js);
        });
        return TRUE;
    }

    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, identity::programName);
        webkit_application_info_set_version(info, identity::versionMajor, identity::versionMinor,
                                            identity::versionMicro);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // The session gets the existing view, not a new one. WebKit requires such a view to be
        // made with is-controlled-by-automation set, which the constructor does.
        g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) {
                             return static_cast<Impl*>(d)->view;
                         }),
                         data);
    }

    // The page's alert and confirm prompts become the native dialogs.
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        auto type = webkit_script_dialog_get_dialog_type(dialog);
        // Other kinds, such as a prompt for text, are left to WebKit's own dialog.
        if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
        // The reference, together with the TRUE below, lets the dialog be answered later; the
        // page's script waits until finish closes it.
        webkit_script_dialog_ref(dialog);
        std::string text = webkit_script_dialog_get_message(dialog);
        auto finish = [dialog] {
            webkit_script_dialog_close(dialog);
            webkit_script_dialog_unref(dialog);
        };
        if (type == WEBKIT_SCRIPT_DIALOG_ALERT)
            self->dialogs->message(std::move(text), finish);
        else
            self->dialogs->confirm(std::move(text), [dialog, finish](bool ok) {
                // The answer must be set before finish, because closing the dialog sends it to the
                // page.
                webkit_script_dialog_confirm_set_confirmed(dialog, ok);
                finish();
            });
        return TRUE;
    }
};

Host::Host(HostOptions options, const AppContext& context) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    // Copied before the next statement moves firstScreen out of options; the flags read from
    // options further down are not affected by that move.
    s.options = options;
    // The task captures just the screen text and touches nothing in Impl. As the future comes from
    // std::async, dropping the last copy of it waits for the thread to end.
    s.page = std::async(std::launch::async, [screen = std::move(options.firstScreen)] {
                 auto index = readAsset("/index.html");
                 if (!index) return std::string();
                 auto sheet = [](std::string_view href) -> std::optional<std::string> {
                     if (!href.starts_with("./")) return std::nullopt;
                     // This sheet is computed from the theme, not read. Without a theme it is
                     // empty, and the link still becomes an empty style element.
                     if (href == "./font-stacks.css") {
                         auto theme = readAsset("/theme.css");
                         return theme ? installedFontStacks(theme->bytes) : std::string();
                     }
                     // Drops the dot: ./theme.css is read as /theme.css. An asset that is not
                     // found leaves its link in place.
                     auto asset = readAsset(href.substr(1));
                     if (!asset) return std::nullopt;
                     return std::move(asset->bytes);
                 };
                 return firstPage(std::move(index->bytes), sheet, screen);
             }).share();
    s.context = webkit_web_context_get_default();
    // Must be registered before the load below, which asks for its page through this scheme.
    webkit_web_context_register_uri_scheme(s.context, "qelvo", Impl::serve, &s, nullptr);
    if (options.automation) {
        webkit_web_context_set_automation_allowed(s.context, TRUE);
        g_signal_connect(s.context, "automation-started", G_CALLBACK(Impl::onAutomationStarted), &s);
    }

    s.content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no message is missed in between; the signal's
    // detail must match the registered name.
    g_signal_connect(s.content, "script-message-received::qelvo", G_CALLBACK(Impl::onMessage), &s);
    webkit_user_content_manager_register_script_message_handler(s.content, "qelvo");

    // The player is started from the program's handling of a click, which
    // the page does not see as a gesture of its own, so media may start without one.
    WebKitWebsitePolicies* policies =
        webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
    // These are construct-only properties, so they cannot be set on the view afterwards.
    s.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context,
                                          "user-content-manager", s.content, "is-controlled-by-automation",
                                          options.automation, "website-policies", policies, nullptr));
    g_object_unref(policies);
    WebKitSettings* settings = webkit_web_view_get_settings(s.view);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    g_signal_connect(s.view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
    g_signal_connect(s.view, "script-dialog", G_CALLBACK(Impl::onScriptDialog), &s);
    // Composited by the CPU, a keystroke's frame in the editor took 5 to 8
    // times as long as painted directly (and opening a view 2 to 4 times):
    // there the page is painted directly, at the cost of the live backdrop
    // blur, which only the compositor draws (the glass keeps its fill).
    // It is set before the load: set after, the page never painted.
    if (glDrawnByCpu())
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // The engine's web process takes about 0.4 s to start: it starts now,
    // while the window is built around the view.
    webkit_web_view_load_uri(s.view, pageUri);

    s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    setUpMainWindow(GTK_WINDOW(s.window), GTK_WIDGET(s.view), context);
    s.windowOps = std::make_unique<WindowOps>(GTK_WINDOW(s.window));
    s.dialogs = std::make_unique<NativeDialogs>(GTK_WINDOW(s.window));
    s.clipboard = std::make_unique<SystemClipboard>(s.dispatcher);
    s.downloads = std::make_unique<DownloadFolder>(s.dispatcher);
    s.drops = std::make_unique<DropCatcher>(GTK_WIDGET(s.view));
    s.services.reset(new platform::Services{s.dispatcher, s.windowOps.get(), *s.dialogs, *s.clipboard,
                                            *s.downloads, *s.drops, &s.media});
    // Clears both widget pointers, so that the close handler and the destructor do not destroy the
    // window a second time, and ends the loop in run.
    g_signal_connect(s.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                         auto* self = static_cast<Impl*>(d);
                         self->window = nullptr;
                         self->view = nullptr;
                         gtk_main_quit();
                     }),
                     &s);
    // The page or the automation session closing the view ends the program.
    g_signal_connect(s.view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer d) {
                         auto* self = static_cast<Impl*>(d);
                         if (self->window) gtk_widget_destroy(self->window);
                     }),
                     &s);
}

Host::~Host() {
    // Members are destroyed after this body, so the destroy handler triggered here can still write
    // to Impl.
    if (impl_->window) gtk_widget_destroy(impl_->window);
    g_object_unref(impl_->content);
}

platform::Dispatcher& Host::dispatcher() { return impl_->dispatcher; }
platform::Services& Host::services() { return *impl_->services; }
DropCatcher& Host::drops() { return *impl_->drops; }
ui::Transport& Host::transport() { return *impl_; }
// Only the address is kept, so the runtime must live as long as messages can arrive.
void Host::attach(ui::Runtime& runtime) { impl_->runtime = &runtime; }
void Host::onQuestion(QuestionHandler handler) {
    Impl& s = *impl_;
    // The channel exists only in programs that answer it (the test hosts): the
    // product talks to the page through the runtime's messages alone.
    if (!s.question) {
        // Connected while no handler is set yet; a later call just swaps the handler, so a
        // question is not delivered twice.
        g_signal_connect(s.content, "script-message-with-reply-received::qelvoAsk",
                         G_CALLBACK(Impl::onQuestion), &s);
        webkit_user_content_manager_register_script_message_handler_with_reply(s.content, "qelvoAsk",
                                                                               nullptr);
    }
    s.question = std::move(handler);
}

// Returns once the destroy handler calls gtk_main_quit. The window must still exist on entry, so
// this cannot be called again afterwards.
int Host::run() {
    gtk_widget_show_all(impl_->window);
    gtk_window_present(GTK_WINDOW(impl_->window));
    gtk_main();
    return 0;
}

}  // namespace qelvo::desktop
