/*
 * Shows GTK choosers and message boxes without blocking and hands the user's answer to a callback.
 * Each call moves its callback into a heap object and gives that to the dialog's "response"
 * signal. The handler takes the object back, disposes of the dialog and only then runs the
 * callback, so the callback can open another dialog. The helpers above the methods prepare the
 * start folder, the file filter and the message box.
 */
#include "native_dialogs.h"

#include <memory>

namespace qelvo::desktop {

namespace {

constexpr const char* dialogTitle = "QELVO Tools";

// Starts the chooser at `path`: a folder opens there, a file is selected in
// its folder, anything else opens its nearest existing parent folder.
void startAt(GtkFileChooser* chooser, const std::string& path) {
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        gtk_file_chooser_set_filename(chooser, path.c_str());
        return;
    }
    char* dir = g_path_get_dirname(path.c_str());
    // Climbs one folder at a time. For "/a/b/c.srt" with only "/a" present it tries "/a/b", then
    // stops at "/a". "." and "/" end the climb because they are their own parents.
    while (!g_file_test(dir, G_FILE_TEST_IS_DIR) && std::string_view(dir) != "." &&
           std::string_view(dir) != "/") {
        char* up = g_path_get_dirname(dir);
        g_free(dir);
        dir = up;
    }
    // A relative path can end at "." or another relative folder; the chooser then keeps its own
    // starting place.
    if (g_path_is_absolute(dir) && g_file_test(dir, G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(chooser, dir);
    g_free(dir);
}

// One filter offering the extensions in either case ("*.[sS][rR][tT]").
void offerExtensions(GtkFileChooser* chooser, const std::vector<std::string>& extensions) {
    // An empty list adds no filter, so the chooser does not restrict the files by name.
    if (extensions.empty()) return;
    GtkFileFilter* filter = gtk_file_filter_new();
    std::string name;
    for (const auto& extension : extensions) {
        std::string pattern = "*.";
        for (char c : extension) {
            char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
            // Characters without case stay as they are: "mp4" becomes "*.[mM][pP]4".
            pattern += lower == upper ? std::string(1, c) : std::string{'[', lower, upper, ']'};
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
        // The user sees the plain form, such as "*.srt *.ass", not the bracketed patterns.
        name += (name.empty() ? "*." : " *.") + extension;
    }
    gtk_file_filter_set_name(filter, name.c_str());
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, filter);
}

// Keeps a callback alive while its dialog is open, since a GTK signal can carry only a plain
// pointer.
template <class Done>
struct Pending {
    Done done;
};

// The text goes through "%s" so that a percent sign in it is not read as a format. The caller adds
// the buttons and shows the box.
GtkWidget* messageBox(GtkWindow* parent, GtkMessageType type, const std::string& text) {
    GtkWidget* box = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
        GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), dialogTitle);
    return box;
}

}  // namespace

// `done` gets one path when the user accepts and an empty list on cancel; multiple selection is
// off.
void NativeDialogs::open(platform::OpenDialog request, std::function<void(std::vector<std::string>)> done) {
    bool folder = request.choose == platform::OpenDialog::Choose::Directory;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        request.title.c_str(), parent_,
        folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        folder ? "选择" : "打开", "取消");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    if (request.defaultPath) startAt(GTK_FILE_CHOOSER(chooser), *request.defaultPath);
    if (!folder) offerExtensions(GTK_FILE_CHOOSER(chooser), request.extensions);

    using Done = std::function<void(std::vector<std::string>)>;
    auto* pending = new Pending<Done>{std::move(done)};
    g_signal_connect(chooser, "response",
                     G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                         // Takes ownership first, so the callback object is freed however the
                         // handler ends.
                         std::unique_ptr<Pending<Done>> p(static_cast<Pending<Done>*>(data));
                         std::vector<std::string> chosen;
                         // Only an explicit accept chooses; closing the chooser in any other way is a cancel.
                         if (response == GTK_RESPONSE_ACCEPT) {
                             GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                             for (GSList* n = names; n; n = n->next)
                                 chosen.emplace_back(static_cast<char*>(n->data));
                             // The paths have been copied into strings by now, so GTK's list and
                             // its texts can go.
                             g_slist_free_full(names, g_free);
                         }
                         // A native chooser is not a widget, so it is let go by dropping the
                         // reference its creation returned, not by gtk_widget_destroy().
                         g_object_unref(dialog);
                         if (p->done) p->done(std::move(chosen));
                     }),
                     pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Any response calls `done`, closing the box included, because there is only one answer to give.
void NativeDialogs::message(std::string text, std::function<void()> done) {
    GtkWidget* box = messageBox(parent_, GTK_MESSAGE_INFO, text);
    gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
    // Enter presses this button.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    using Done = std::function<void()>;
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, int, gpointer data) {
                         std::unique_ptr<Pending<Done>> p(static_cast<Pending<Done>*>(data));
                         gtk_widget_destroy(GTK_WIDGET(dialog));
                         if (p->done) p->done();
                     }),
                     new Pending<Done>{std::move(done)});
    gtk_widget_show(box);
}

// Passes true only for the "确定" button. Escape or closing the window arrives as a different
// response and counts as false.
void NativeDialogs::confirm(std::string text, std::function<void(bool)> done) {
    GtkWidget* box = messageBox(parent_, GTK_MESSAGE_QUESTION, text);
    gtk_dialog_add_button(GTK_DIALOG(box), "取消", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
    using Done = std::function<void(bool)>;
    g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* dialog, int response, gpointer data) {
                         std::unique_ptr<Pending<Done>> p(static_cast<Pending<Done>*>(data));
                         // The box goes before the callback runs, so its modal hold on the window
                         // is already over.
                         gtk_widget_destroy(GTK_WIDGET(dialog));
                         if (p->done) p->done(response == GTK_RESPONSE_OK);
                     }),
                     new Pending<Done>{std::move(done)});
    gtk_widget_show(box);
}

}  // namespace qelvo::desktop
