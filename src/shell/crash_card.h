#pragma once
// The crash card: what the window shows once an error was raised while the
// interface was drawn, with the diagnostic text for the developers.

#include "ui/element.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace qelvo::shell {

// "{type}: {message}\n{stack}\n--- componentStack ---{trace}", the trace
// naming the views being drawn, innermost first, one "\n    in {name}" each.
// C++ errors carry no stack, so that line stays empty.
std::string diagnosticText(std::exception_ptr error, const std::vector<std::string>& viewsOutermostFirst);

struct CrashCardActions {
    std::function<void()> reload;
    std::function<void()> resetAndReload;
    std::function<void()> copyDiagnostic;
};

// The card, showing the first 1600 characters of `diagnostic` (cut between
// characters, never inside one).
ui::NodePtr renderCrashCard(const std::string& diagnostic, const CrashCardActions& actions);

}  // namespace qelvo::shell
