#pragma once

#include <span>
#include <string_view>

namespace platform::basic {

// One word of the dialect as a script writer meets it: its name ("Do...Loop", "Left", "Mod")
// and the form it is written in ("Left(string, length)").
struct DialectWord
{
    std::string_view name;
    std::string_view syntax;
};

// The statements the parser reads, in the order the help lists them.
std::span<const DialectWord> dialectStatements();

// The built-in functions, by name. A name that is not here is no built-in: the interpreter
// calls only these, so this list and the functions a script can call are the same.
std::span<const DialectWord> dialectFunctions();

// The operators, from the one that binds tightest to the one that binds loosest; each row's
// name is the operator's text and its syntax an operand or two with it.
std::span<const DialectWord> dialectOperators();

// Whether a name in lower case ("left") is one of dialectFunctions(). Any thread.
bool isDialectFunction(std::string_view lowerName);

} // namespace platform::basic
