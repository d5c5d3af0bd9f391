#include "contract/contract.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace qelvo::contract {
namespace {

// Every stored rights set depends on this order: a module moved here would
// hand every account the rights of its neighbour.
constexpr std::array<std::string_view, 7> storedOrder = {"project", "source", "translate", "subtitle",
                                                         "encode",  "qc",     "mux"};
static_assert(moduleKeys == storedOrder, "module keys are appended, never reordered");
static_assert(allModules == 0x7F);

TEST(Contract, ModuleBitsFollowTheStoredOrder) {
    for (std::size_t i = 0; i < storedOrder.size(); ++i)
        EXPECT_EQ(moduleBit(storedOrder[i]), 1u << i) << storedOrder[i];
    EXPECT_EQ(moduleBit("admin"), 0u);
    EXPECT_EQ(moduleBit(""), 0u);
}

}  // namespace
}  // namespace qelvo::contract
