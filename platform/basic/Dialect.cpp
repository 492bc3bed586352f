/*
 * Holds the dialect's fixed word lists (statements, built-in functions and operators) as constexpr
 * tables of name and syntax text, and hands each one out as a span over static storage. The
 * function table must stay in case-insensitive alphabetical order, and a compile-time check
 * enforces it. isDialectFunction answers membership through an open hash table of lower-cased
 * names. That table is built once, on the first call, from the same function list, so the help's
 * list and the lookup cannot drift apart. Callers must pass names that are already lower-cased.
 */
#include "platform/basic/Dialect.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>

namespace platform::basic {

namespace {

// Names may join several keywords ("Private, Public") or name a whole construct ("For...Next"), so
// a row here is a heading a script writer reads rather than a single token to match.
constexpr DialectWord kStatements[] = {
    {"Option", "Option Explicit | Option Base {0 | 1} | Option Compare {Binary | Text}"},
    {"Attribute", "Attribute VB_Name = \"name\""},
    {"Dim", "Dim name[(bounds)] [As [New] type] [, ...]"},
    {"Static", "Static name[(bounds)] [As type] [, ...]"},
    {"Private, Public", "{Private | Public} name[(bounds)] [As type] [, ...]"},
    {"ReDim", "ReDim [Preserve] name(bounds) [As type] [, ...]"},
    {"Const", "Const name [As type] = expression [, ...]"},
    {"Enum", "Enum name ... name [= value] ... End Enum"},
    {"Type", "Type name ... field As type ... End Type"},
    {"Sub", "[Private | Public] [Static] Sub name([[Optional] [ByVal | ByRef] parameter [As type] "
            "[= default], ...]) ... End Sub"},
    {"Function", "[Private | Public] [Static] Function name([parameters]) [As type] ... "
                 "name = result ... End Function"},
    {"Property", "Property {Get | Let | Set} name([parameters]) [As type] ... End Property"},
    {"Call", "Call name[(arguments)] | name [arguments]"},
    {"Let", "[Let] variable = expression"},
    {"Set", "Set variable = {object | New class | Nothing}"},
    {"If", "If condition Then ... [ElseIf condition Then ...] [Else ...] End If | If condition "
           "Then statements [Else statements]"},
    {"Select Case", "Select Case expression ... Case {value | value To value | Is operator "
                    "value}[, ...] ... [Case Else ...] End Select"},
    {"For...Next", "For counter = start To end [Step step] ... Next [counter]"},
    {"For Each...Next", "For Each element In {array | collection} ... Next [element]"},
    {"Do...Loop", "Do [{While | Until} condition] ... Loop | Do ... Loop [{While | Until} "
                  "condition]"},
    {"While...Wend", "While condition ... Wend"},
    {"Exit", "Exit {Do | For | Sub | Function | Property}"},
    {"With", "With object ... .member ... End With"},
    {"GoTo", "GoTo {label | line number}"},
    {"GoSub...Return", "GoSub label ... label: ... Return"},
    {"On Error", "On Error {GoTo label | GoTo 0 | Resume Next}"},
    {"Resume", "Resume [Next | label]"},
    {"End, Stop", "End | Stop"},
    {"Debug.Print", "Debug.Print [expression] [{; | ,} expression ...]"},
    {"Open", "Open path For {Input | Output | Append} As [#]filenumber"},
    {"Close", "Close [[#]filenumber, ...]"},
    {"Print #", "Print #filenumber, [expression] [{; | ,} expression ...]"},
    {"Write #", "Write #filenumber, [expression, ...]"},
    {"Line Input #", "Line Input #filenumber, variable"},
    {"Input #", "Input #filenumber, variable [, ...]"},
    {"Erase", "Erase array [, ...]"},
};

// In alphabetical order of their lower-case names: isDialectFunction searches it.
constexpr DialectWord kFunctions[] = {
    {"Abs", "Abs(number)"},
    {"Array", "Array([value, ...])"},
    {"Asc", "Asc(string)"},
    {"AscW", "AscW(string)"},
    {"Atn", "Atn(number)"},
    {"CBool", "CBool(expression)"},
    {"CByte", "CByte(expression)"},
    {"CCur", "CCur(expression)"},
    {"CDate", "CDate(expression)"},
    {"CDbl", "CDbl(expression)"},
    {"CDec", "CDec(expression)"},
    {"Choose", "Choose(index, choice, ...)"},
    {"Chr", "Chr(charcode)"},
    {"ChrW", "ChrW(charcode)"},
    {"CInt", "CInt(expression)"},
    {"CLng", "CLng(expression)"},
    {"Cos", "Cos(number)"},
    {"CreateObject", "CreateObject(class)"},
    {"CSng", "CSng(expression)"},
    {"CStr", "CStr(expression)"},
    {"CVar", "CVar(expression)"},
    {"Date", "Date"},
    {"DateAdd", "DateAdd(interval, number, date)"},
    {"DateDiff", "DateDiff(interval, date1, date2[, firstdayofweek[, firstweekofyear]])"},
    {"DatePart", "DatePart(interval, date[, firstdayofweek[, firstweekofyear]])"},
    {"DateSerial", "DateSerial(year, month, day)"},
    {"DateValue", "DateValue(date)"},
    {"Day", "Day(date)"},
    {"Dir", "Dir[(pathname[, attributes])]"},
    {"DoEvents", "DoEvents"},
    {"Environ", "Environ(name)"},
    {"EOF", "EOF(filenumber)"},
    {"Erl", "Erl"},
    {"Err", "Err | Err.Number | Err.Description | Err.Source | Err.Raise number[, source[, "
            "description]] | Err.Clear"},
    {"Exp", "Exp(number)"},
    {"Filter", "Filter(sourcearray, match[, include[, compare]])"},
    {"Fix", "Fix(number)"},
    {"Format", "Format(expression[, format])"},
    {"FreeFile", "FreeFile"},
    {"Hex", "Hex(number)"},
    {"Hour", "Hour(time)"},
    {"IIf", "IIf(expression, truepart, falsepart)"},
    {"InputBox", "InputBox(prompt[, title[, default]])"},
    {"InStr", "InStr([start, ]string1, string2[, compare])"},
    {"InStrRev", "InStrRev(stringcheck, stringmatch[, start[, compare]])"},
    {"Int", "Int(number)"},
    {"IsArray", "IsArray(varname)"},
    {"IsDate", "IsDate(expression)"},
    {"IsEmpty", "IsEmpty(expression)"},
    {"IsMissing", "IsMissing(argname)"},
    {"IsNull", "IsNull(expression)"},
    {"IsNumeric", "IsNumeric(expression)"},
    {"IsObject", "IsObject(identifier)"},
    {"Join", "Join(sourcearray[, delimiter])"},
    {"LBound", "LBound(arrayname[, dimension])"},
    {"LCase", "LCase(string)"},
    {"Left", "Left(string, length)"},
    {"Len", "Len(string)"},
    {"Log", "Log(number)"},
    {"LTrim", "LTrim(string)"},
    {"Mid", "Mid(string, start[, length])"},
    {"Minute", "Minute(time)"},
    {"Month", "Month(date)"},
    {"MonthName", "MonthName(month[, abbreviate])"},
    {"MsgBox", "MsgBox(prompt[, buttons[, title]])"},
    {"Now", "Now"},
    {"Oct", "Oct(number)"},
    {"Replace", "Replace(expression, find, replace[, start[, count[, compare]]])"},
    {"Right", "Right(string, length)"},
    {"Rnd", "Rnd[(number)]"},
    {"Round", "Round(number[, numdigitsafterdecimal])"},
    {"RTrim", "RTrim(string)"},
    {"Second", "Second(time)"},
    {"Sgn", "Sgn(number)"},
    {"Sin", "Sin(number)"},
    {"Space", "Space(number)"},
    {"Split", "Split(expression[, delimiter[, limit[, compare]]])"},
    {"Sqr", "Sqr(number)"},
    {"Str", "Str(number)"},
    {"StrComp", "StrComp(string1, string2[, compare])"},
    {"String", "String(number, character)"},
    {"StrReverse", "StrReverse(expression)"},
    {"Switch", "Switch(condition, value[, condition, value ...])"},
    {"Tan", "Tan(number)"},
    {"Time", "Time"},
    {"Timer", "Timer"},
    {"TimeSerial", "TimeSerial(hour, minute, second)"},
    {"TimeValue", "TimeValue(time)"},
    {"Trim", "Trim(string)"},
    {"TypeName", "TypeName(varname)"},
    {"UBound", "UBound(arrayname[, dimension])"},
    {"UCase", "UCase(string)"},
    {"Val", "Val(string)"},
    {"VarType", "VarType(varname)"},
    {"Weekday", "Weekday(date[, firstdayofweek])"},
    {"WeekdayName", "WeekdayName(weekday[, abbreviate[, firstdayofweek]])"},
    {"Year", "Year(date)"},
};

// Rows run from tightest to loosest binding. "-" appears twice, once as negation and once as
// subtraction, so an operator's text is not a unique key in this table.
constexpr DialectWord kOperators[] = {
    {"^", "number ^ exponent"},
    {"-", "-number"},
    {"*", "number * number"},
    {"/", "number / number"},
    {"\\", "number \\ number"},
    {"Mod", "number Mod number"},
    {"+", "expression + expression"},
    {"-", "number - number"},
    {"&", "expression & expression"},
    {"=", "expression = expression"},
    {"<>", "expression <> expression"},
    {"<", "expression < expression"},
    {">", "expression > expression"},
    {"<=", "expression <= expression"},
    {">=", "expression >= expression"},
    {"Is", "object Is object"},
    {"Like", "string Like pattern"},
    {"Not", "Not expression"},
    {"And", "expression And expression"},
    {"Or", "expression Or expression"},
    {"Xor", "expression Xor expression"},
    {"Eqv", "expression Eqv expression"},
    {"Imp", "expression Imp expression"},
};

// Lowers ASCII letters only. Every other byte, non-ASCII ones included, passes through unchanged.
// It is constexpr so the compile-time order check below can use it, and the hash table is built
// with the same lowering, so the two agree on what a lower-case name is.
constexpr char lowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The order of names compared in lower case, as the interpreter's names are.
constexpr bool lessIgnoringCase(std::string_view a, std::string_view b)
{
    // Compares byte by byte after lowering. For example, "CBool" sorts before "Chr" because 'b' <
    // 'h', and a prefix sorts first, so "Date" comes before "DateAdd".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return lowerChar(x) < lowerChar(y); });
}

// Any edit that breaks the order stops the build. For example, adding "Zeta" above "Year" would
// fail here instead of at run time.
static_assert(std::is_sorted(std::begin(kFunctions), std::end(kFunctions),
                             [](const DialectWord& a, const DialectWord& b) {
                                 return lessIgnoringCase(a.name, b.name);
                             }),
              "the functions stay in alphabetical order");

} // namespace

// The spans view the static arrays directly, so they stay valid for the whole run and copying one
// copies no words.
std::span<const DialectWord> dialectStatements()
{
    return kStatements;
}

std::span<const DialectWord> dialectFunctions()
{
    return kFunctions;
}

std::span<const DialectWord> dialectOperators()
{
    return kOperators;
}

// Hashes the given name into the table and probes forward until it finds the name or an empty
// slot. The name must already be lower-case: "Left" hashes and compares differently from "left"
// and answers false.
bool isDialectFunction(std::string_view lowerName)
{
    // Asked at every call of a built-in, so kept cheap: the names in lower case in an open
    // hash table of twice as many slots as a power of two holds.
    constexpr size_t kSlots = 256;
    // With at least half the slots empty, every probe sequence reaches a -1 slot, so both the
    // filling loop and the lookup loop end.
    static_assert(kSlots >= 2 * std::size(kFunctions));
    // Mixes each byte into a 32-bit value by xor then multiply, wrapping on overflow. Only the low
    // bits survive the mask with kSlots - 1, which works because kSlots is a power of two.
    const auto hashOf = [](std::string_view text) {
        uint32_t h = 2166136261u;
        for (const char c : text) {
            h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return h;
    };
    // Holds each function's name lowered once, beside the slot array that indexes into it.
    struct Table
    {
        std::array<std::string, std::size(kFunctions)> lower;
        std::array<int16_t, kSlots> slots; // an index into `lower`, or -1
    };
    // A function-local static is initialised exactly once even when several threads make the first
    // call together, which is what lets any thread ask.
    static const Table table = [&] {
        Table t;
        // -1 marks an empty slot. Entries are never removed, so an empty slot proves that a probe
        // has passed every name sharing that hash.
        t.slots.fill(-1);
        for (size_t i = 0; i < std::size(kFunctions); ++i) {
            for (const char c : kFunctions[i].name) {
                t.lower[i] += lowerChar(c);
            }
            // Linear probing: a collision moves to the next slot, wrapping from the last slot back
            // to 0.
            size_t at = hashOf(t.lower[i]) & (kSlots - 1);
            while (t.slots[at] >= 0) {
                at = (at + 1) & (kSlots - 1);
            }
            // int16_t holds the index because the function count is far below 32767.
            t.slots[at] = static_cast<int16_t>(i);
        }
        return t;
    }();
    // Starts at the name's home slot and walks the same probe sequence the filling loop used,
    // stopping at the first empty slot.
    for (size_t at = hashOf(lowerName) & (kSlots - 1); table.slots[at] >= 0;
         at = (at + 1) & (kSlots - 1)) {
        // The full text comparison rules out names that merely share a slot.
        if (table.lower[static_cast<size_t>(table.slots[at])] == lowerName) {
            return true;
        }
    }
    return false;
}

} // namespace platform::basic
