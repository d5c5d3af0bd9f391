#pragma once
// How the runtime reaches the page. The desktop host implements it over the
// web view's bridge; tests implement it in memory.

#include <string>

namespace qelvo::ui {

class Transport {
public:
    virtual ~Transport() = default;
    // Delivers one patch batch (JSON) to the page, in call order.
    virtual void send(std::string batchJson) = 0;
};

}  // namespace qelvo::ui
