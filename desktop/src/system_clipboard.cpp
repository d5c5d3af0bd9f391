/*
 * Puts a text on the clipboard by claiming ownership with a heap copy, which GTK reads when a
 * program pastes and frees when the ownership ends, and reports the outcome through the
 * dispatcher.
 */
#include "system_clipboard.h"

#include <gtk/gtk.h>

namespace qelvo::desktop {

void SystemClipboard::writeText(std::string text, std::function<void(bool)> done) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    // Adds the usual text formats; info 0 will do for them, as the callback ignores it.
    gtk_target_list_add_text_targets(list, 0);
    int count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    // Unlike gtk_clipboard_set_text, this tells whether we became the owner.
    auto* owned = new std::string(std::move(text));
    // On failure GTK ignores both callbacks, so the string stays ours to delete below.
    bool ok = gtk_clipboard_set_with_data(
        clipboard, targets, static_cast<guint>(count),
        [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
            const auto* s = static_cast<const std::string*>(data);
            gtk_selection_data_set_text(selection, s->data(), static_cast<gint>(s->size()));
        },
        [](GtkClipboard*, gpointer data) { delete static_cast<std::string*>(data); }, owned);
    gtk_target_table_free(targets, count);
    if (ok)
        gtk_clipboard_set_can_store(clipboard, nullptr, 0);  // a clipboard manager may keep it after we exit
    else
        delete owned;
    dispatcher_.post([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

}  // namespace qelvo::desktop
