#include "host.h"

#include "assets.h"
#include "platform/glib_dispatcher.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>

namespace qelvo::desktop {

namespace {

constexpr const char* pageUri = "qelvo://app/index.html";
constexpr const char* programName = "qelvo";

// Without a GPU render node the engine's DMA-BUF renderer falls back to a
// software path that took 300-900 ms per frame under X here; shared-memory
// rendering takes 5-15 ms. Must be decided before the web process starts.
void chooseRenderer() {
    GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
    bool renderNode = false;
    if (dri) {
        while (const char* name = g_dir_read_name(dri))
            if (g_str_has_prefix(name, "renderD")) renderNode = true;
        g_dir_close(dri);
    }
    if (!renderNode) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
}

}  // namespace

HostOptions takeHostOptions(std::vector<std::string>& args) {
    HostOptions options;
    auto it = std::find(args.begin(), args.end(), "--automation");
    if (it != args.end()) {
        options.automation = true;
        args.erase(it);
    }
    return options;
}

struct Host::Impl final : ui::Transport {
    HostOptions options;
    platform::GlibDispatcher dispatcher;
    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;
    ui::Runtime* runtime = nullptr;
    QuestionHandler question;

    void send(std::string batchJson) override {
        // As a string argument: the page's JSON.parse reads a large batch
        // faster than the script parser reads the same text as a literal.
        static constexpr char body[] = "qelvo.applyJson(batch)";
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert_value(&args, "batch", g_variant_new_take_string(g_strndup(batchJson.data(), batchJson.size())));
        webkit_web_view_call_async_javascript_function(view, body, -1, g_variant_dict_end(&args), nullptr, nullptr,
                                                       nullptr, nullptr, nullptr);
    }

    static void serve(WebKitURISchemeRequest* request, gpointer) {
        auto asset = readAsset(webkit_uri_scheme_request_get_path(request));
        if (!asset) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        auto size = static_cast<gint64>(asset->bytes.size());
        auto* owned = new std::string(std::move(asset->bytes));
        GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                   [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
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
        if (!self->runtime || !jsc_value_is_string(value)) return;
        char* text = jsc_value_to_string(value);
        self->runtime->receive(text);
        g_free(text);
    }

    static gboolean onQuestion(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer data) {
        auto* self = static_cast<Impl*>(data);
        char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
        auto question = nlohmann::json::parse(text ? text : "", nullptr, false);
        g_free(text);
        if (!self->question || question.is_discarded()) {
            webkit_script_message_reply_return_error_message(reply, "unknown question");
            return TRUE;
        }
        webkit_script_message_reply_ref(reply);
        JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
        // The reply object must be answered exactly once; a handler that drops
        // its Reply without calling it leaves the page's promise pending.
        auto answered = std::make_shared<bool>(false);
        self->question(question, [reply, js, answered](const nlohmann::json& answer) {
            if (*answered) return;
            *answered = true;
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
        webkit_application_info_set_name(info, programName);
        webkit_application_info_set_version(info, 1, 1, 0);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) {
                             return static_cast<Impl*>(d)->view;
                         }),
                         data);
    }
};

Host::Host(HostOptions options) : impl_(std::make_unique<Impl>()) {
    Impl& s = *impl_;
    s.options = options;
    chooseRenderer();
    s.context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(s.context, "qelvo", Impl::serve, nullptr, nullptr);
    if (options.automation) {
        webkit_web_context_set_automation_allowed(s.context, TRUE);
        g_signal_connect(s.context, "automation-started", G_CALLBACK(Impl::onAutomationStarted), &s);
    }

    s.content = webkit_user_content_manager_new();
    g_signal_connect(s.content, "script-message-received::qelvo", G_CALLBACK(Impl::onMessage), &s);
    webkit_user_content_manager_register_script_message_handler(s.content, "qelvo");
    g_signal_connect(s.content, "script-message-with-reply-received::qelvoAsk", G_CALLBACK(Impl::onQuestion), &s);
    webkit_user_content_manager_register_script_message_handler_with_reply(s.content, "qelvoAsk", nullptr);

    s.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context, "user-content-manager",
                                          s.content, "is-controlled-by-automation", options.automation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(s.view);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

    s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(s.window), "Tarnel·字幕协同工作台 · QELVO Tools");
    gtk_window_set_default_size(GTK_WINDOW(s.window), 1280, 820);
    gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.view));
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
    if (impl_->window) gtk_widget_destroy(impl_->window);
    g_object_unref(impl_->content);
}

platform::Dispatcher& Host::dispatcher() { return impl_->dispatcher; }
ui::Transport& Host::transport() { return *impl_; }
void Host::attach(ui::Runtime& runtime) { impl_->runtime = &runtime; }
void Host::onQuestion(QuestionHandler handler) { impl_->question = std::move(handler); }

int Host::run() {
    gtk_widget_show_all(impl_->window);
    webkit_web_view_load_uri(impl_->view, pageUri);
    gtk_main();
    return 0;
}

}  // namespace qelvo::desktop
