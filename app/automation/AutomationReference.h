#pragma once

#include <string>

namespace platform::automation {
class ClassRegistry;
}

namespace app::automation {

// The help's reference of the automation objects ("reference.html"): every class the registry
// serves with its members, their arguments (an array's size included) and results, the events
// and the enumerations, from the same dispatch tables the socket's "describe" answers with, so
// the page cannot say other than what the program does.
std::string automationReferencePage(const platform::automation::ClassRegistry& registry);

} // namespace app::automation
