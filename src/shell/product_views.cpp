#include "shell/product_views.h"

namespace qelvo::shell {

std::unique_ptr<ui::View> makeProductView(std::string_view key, ui::ViewContext& cx) {
    (void)key;
    (void)cx;
    return nullptr;
}

}  // namespace qelvo::shell
