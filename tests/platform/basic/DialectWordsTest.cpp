// The dialect's table of statements, functions and operators (what the help lists) against the
// interpreter: every listed word works, a function that is not listed is no built-in, and an
// error about a missing name names it.

#include "PrintHost.h"
#include "platform/basic/Dialect.h"
#include "platform/basic/Interpreter.h"
#include "platform/basic/Parser.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace platform::basic;
using tests::platform::basic::moduleOfCode;
using tests::platform::basic::PrintHost;

// Lowercases ASCII letters only, one byte at a time, leaving every other byte as it is; e.g.
// "LBound" becomes "lbound". The function test keys its duplicate check and isDialectFunction on
// this form, so two rows differing only in case count as one name listed twice.
std::string lowerOf(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// What one run of a snippet yields. When load fails, status keeps NotFound and error holds the
// load's error; when Main fails, error is replaced by the interpreter's last error.
struct Outcome
{
    bool loaded = false;
    RunStatus status = RunStatus::NotFound;
    ScriptError error;
    std::string output;
};

// Builds a fresh host and interpreter for every snippet, so no variable, file number or error
// carries from one example to the next. It loads the code as module "Test" through moduleOfCode,
// calls Main with no arguments and gathers what the host printed.
Outcome run(const std::string& code)
{
    PrintHost host;
    Interpreter in(host);
    Outcome out;
    out.loaded = in.load(moduleOfCode(code), "Test", out.error);
    if (out.loaded) {
        out.status = in.call("Main", {});
        // Only a Failed status replaces the error; any other status, such as the one left by End,
        // keeps what load wrote.
        if (out.status == RunStatus::Failed)
            out.error = in.lastError();
    }
    out.output = host.output;
    return out;
}

// One example of each statement of the table, by the table's name, with what it prints.
const std::map<std::string, std::pair<std::string, std::string>> kStatementExamples = {
    {"Option",
     {"Option Explicit\nOption Base 1\nOption Compare Text\nSub Main\nDim a(2)\n"
      "Debug.Print LBound(a); \"A\" = \"a\"\nEnd Sub\n",
      " 1 True\n"}},
    {"Attribute", {"Attribute VB_Name = \"Test\"\nSub Main\nDebug.Print 1\nEnd Sub\n", " 1\n"}},
    {"Dim",
     {"Dim n As Long, a(1 To 3) As String, c As New Collection\nn = 2: a(3) = \"x\"\n"
      "c.Add n\nDebug.Print n; a(3); c.Count",
      " 2 x 1\n"}},
    {"Static",
     {"Sub Main\nCount\nCount\nEnd Sub\nSub Count\nStatic n As Integer\nn = n + 1\n"
      "Debug.Print n\nEnd Sub\n",
      " 1\n 2\n"}},
    {"Private, Public",
     {"Private p As Integer\nPublic q As String\nSub Main\np = 3: q = \"z\"\nDebug.Print p; q\n"
      "End Sub\n",
      " 3 z\n"}},
    {"ReDim",
     {"Dim a() As Integer\nReDim a(1)\na(1) = 5\nReDim Preserve a(2)\n"
      "Debug.Print a(1); UBound(a)",
      " 5  2\n"}},
    {"Const", {"Const kLimit As Integer = 4, kName = \"n\"\nDebug.Print kLimit; kName", " 4 n\n"}},
    {"Enum",
     {"Enum Colour\nRed\nGreen = 5\nBlue\nEnd Enum\nSub Main\nDebug.Print Red; Blue\n"
      "End Sub\n",
      " 0  6\n"}},
    {"Type",
     {"Type Point\nx As Double\ny As Double\nEnd Type\nSub Main\nDim p As Point\n"
      "p.x = 1.5\nDebug.Print p.x; p.y\nEnd Sub\n",
      " 1.5  0\n"}},
    {"Sub",
     {"Sub Main\nShow 2\nShow\nEnd Sub\nPrivate Sub Show(Optional ByVal n As Integer = 7)\n"
      "Debug.Print n\nEnd Sub\n",
      " 2\n 7\n"}},
    {"Function",
     {"Sub Main\nDebug.Print Twice(4)\nEnd Sub\nFunction Twice(n As Long) As Long\n"
      "Twice = 2 * n\nEnd Function\n",
      " 8\n"}},
    {"Property",
     {"Dim m As Integer\nSub Main\nLevel = 3\nDebug.Print Level\nEnd Sub\n"
      "Property Get Level() As Integer\nLevel = m\nEnd Property\n"
      "Property Let Level(v As Integer)\nm = v\nEnd Property\n",
      " 3\n"}},
    {"Call",
     {"Sub Main\nCall Show(1)\nShow 2\nEnd Sub\nSub Show(n)\nDebug.Print n\nEnd Sub\n",
      " 1\n 2\n"}},
    {"Let", {"Dim n\nLet n = 1\nn = n + 1\nDebug.Print n", " 2\n"}},
    {"Set",
     {"Dim c As Object\nSet c = New Collection\nDebug.Print c Is Nothing\nSet c = Nothing\n"
      "Debug.Print c Is Nothing",
      "False\nTrue\n"}},
    {"If",
     {"Dim n\nn = 2\nIf n = 1 Then\nDebug.Print \"one\"\nElseIf n = 2 Then\n"
      "Debug.Print \"two\"\nElse\nDebug.Print \"many\"\nEnd If\n"
      "If n > 1 Then Debug.Print \"more\" Else Debug.Print \"less\"",
      "two\nmore\n"}},
    {"Select Case",
     {"Dim n\nFor n = 1 To 4\nSelect Case n\nCase 1, 2\nDebug.Print \"a\";\n"
      "Case 3 To 3\nDebug.Print \"b\";\nCase Is > 3\nDebug.Print \"c\";\n"
      "Case Else\nDebug.Print \"d\";\nEnd Select\nNext\nDebug.Print",
      "aabc\n"}},
    {"For...Next",
     {"Dim i\nFor i = 10 To 1 Step -4\nDebug.Print i;\nNext i\nDebug.Print", " 10  6  2\n"}},
    {"For Each...Next",
     {"Dim v\nFor Each v In Array(1, 2)\nDebug.Print v;\nNext\nDebug.Print", " 1  2\n"}},
    {"Do...Loop",
     {"Dim n\nDo While n < 2\nn = n + 1\nLoop\nDo\nn = n + 1\nLoop Until n >= 5\n"
      "Debug.Print n",
      " 5\n"}},
    {"While...Wend", {"Dim n\nWhile n < 3\nn = n + 1\nWend\nDebug.Print n", " 3\n"}},
    {"Exit", {"Dim i\nFor i = 1 To 9\nIf i = 3 Then Exit For\nNext\nDebug.Print i", " 3\n"}},
    {"With", {"With New Collection\n.Add 1\n.Add 2\nDebug.Print .Count\nEnd With", " 2\n"}},
    {"GoTo", {"GoTo Skip\nDebug.Print \"not\"\nSkip:\nDebug.Print \"after\"", "after\n"}},
    {"GoSub...Return",
     {"Sub Main\nGoSub Show\nDebug.Print \"back\"\nExit Sub\nShow:\n"
      "Debug.Print \"in\"\nReturn\nEnd Sub\n",
      "in\nback\n"}},
    {"On Error",
     {"On Error Resume Next\nDebug.Print 1 / 0\nDebug.Print Err.Number\nOn Error GoTo 0", " 11\n"}},
    {"Resume",
     {"On Error GoTo Fixed\nDebug.Print 1 \\ 0\nDebug.Print \"on\"\nExit Sub\nFixed:\n"
      "Debug.Print \"fixed\"\nResume Next",
      "fixed\non\n"}},
    {"End, Stop", {"Debug.Print 1\nEnd\nDebug.Print 2", " 1\n"}},
    {"Debug.Print", {"Debug.Print \"a\"; 1, \"b\"", "a 1           b\n"}},
    {"Open",
     {"Open Environ(\"TMPDIR\") & \"/words.txt\" For Output As #1\nClose #1\n"
      "Open Environ(\"TMPDIR\") & \"/words.txt\" For Append As #1\nClose\n"
      "Open Environ(\"TMPDIR\") & \"/words.txt\" For Input As #1\nDebug.Print EOF(1)\n"
      "Close #1",
      "True\n"}},
    {"Close",
     {"Dim f\nf = FreeFile\nOpen Environ(\"TMPDIR\") & \"/close.txt\" For Output As f\n"
      "Close f\nDebug.Print FreeFile = f",
      "True\n"}},
    {"Print #",
     {"Dim t\nOpen Environ(\"TMPDIR\") & \"/print.txt\" For Output As #1\n"
      "Print #1, \"a\"; 2\nClose #1\nOpen Environ(\"TMPDIR\") & \"/print.txt\" For "
      "Input As #1\nLine Input #1, t\nClose #1\nDebug.Print \"[\" & t & \"]\"",
      "[a 2]\n"}},
    {"Write #",
     {"Dim t\nOpen Environ(\"TMPDIR\") & \"/write.txt\" For Output As #1\n"
      "Write #1, \"a\", 2\nClose #1\nOpen Environ(\"TMPDIR\") & \"/write.txt\" For "
      "Input As #1\nLine Input #1, t\nClose #1\nDebug.Print t",
      "\"a\",2\n"}},
    {"Line Input #",
     {"Dim t\nOpen Environ(\"TMPDIR\") & \"/line.txt\" For Output As #1\n"
      "Print #1, \"one, two\"\nClose #1\nOpen Environ(\"TMPDIR\") & "
      "\"/line.txt\" For Input As #1\nLine Input #1, t\nClose #1\nDebug.Print t",
      "one, two\n"}},
    {"Input #",
     {"Dim a, b\nOpen Environ(\"TMPDIR\") & \"/input.txt\" For Output As #1\n"
      "Write #1, \"x\", 3\nClose #1\nOpen Environ(\"TMPDIR\") & \"/input.txt\" For "
      "Input As #1\nInput #1, a, b\nClose #1\nDebug.Print a; b + 1",
      "x 4\n"}},
    {"Erase", {"Dim a(1) As Integer\na(1) = 4\nErase a\nDebug.Print a(1)", " 0\n"}},
};

// Checks the table both ways: each statement row has a unique name and a syntax, and has an
// example keyed by its exact name, so a row named "End, Stop" needs that very key. The example
// must load, must not fail and must print exactly the expected text. Afterwards each example must
// still match a row.
TEST(DialectWordsTest, EveryStatementOfTheTableRunsItsExample)
{
    std::set<std::string> listed;
    for (const DialectWord& word : dialectStatements()) {
        SCOPED_TRACE(std::string(word.name));
        EXPECT_TRUE(listed.insert(std::string(word.name)).second) << "listed twice";
        EXPECT_FALSE(word.syntax.empty());
        const auto example = kStatementExamples.find(std::string(word.name));
        // ASSERT ends the whole test at the first row without an example, so the rows after it go
        // unchecked until one is added.
        ASSERT_NE(example, kStatementExamples.end()) << "a statement without an example here";
        const Outcome out = run(example->second.first);
        ASSERT_TRUE(out.loaded) << out.error.description << " at line " << out.error.line;
        // Any status but Failed passes, so the End example, whose run stops before its second
        // print, counts when its output matches.
        EXPECT_NE(out.status, RunStatus::Failed)
            << out.error.number << " " << out.error.description << " at line " << out.error.line;
        EXPECT_EQ(out.output, example->second.second);
    }
    // Catches an example whose key matches no row's name, which the loop above would never reach.
    for (const auto& [name, example] : kStatementExamples)
        EXPECT_TRUE(listed.contains(name)) << name << " has an example but no row in the table";
}

// Each function of the table is a built-in: called with no arguments, or with more than any
// function takes, it answers or complains about its arguments, never that it is not defined.
TEST(DialectWordsTest, EveryFunctionOfTheTableIsABuiltIn)
{
    std::set<std::string> listed;
    for (const DialectWord& word : dialectFunctions()) {
        SCOPED_TRACE(std::string(word.name));
        // The duplicate check uses the lowercased name, matching the form isDialectFunction takes.
        const std::string lower = lowerOf(word.name);
        EXPECT_TRUE(listed.insert(lower).second) << "listed twice";
        EXPECT_TRUE(isDialectFunction(lower));
        // The syntax must begin with the name in the same case, e.g. a row named LBound needs a
        // syntax starting "LBound".
        EXPECT_EQ(word.syntax.substr(0, word.name.size()), word.name);
        // Two calls per function: one with no arguments and one with eight, more than any listed
        // function takes, so each call either answers or raises an argument error.
        for (const std::string& call :
             {std::string(word.name) + "()", std::string(word.name) + "(1, 2, 3, 4, 5, 6, 7, 8)"}) {
            SCOPED_TRACE(call);
            // On Error Resume Next lets an argument error pass, so Main completes and prints
            // Err.Number and Err.Description on one line.
            const Outcome out = run("Dim r\nOn Error Resume Next\nr = " + call +
                                    "\nDebug.Print Err.Number; Err.Description");
            ASSERT_TRUE(out.loaded) << out.error.description;
            EXPECT_EQ(out.status, RunStatus::Completed) << out.error.description;
            // Debug.Print puts a space before a non-negative number and another before the text
            // after ";", so the not-defined error, 35 as the next test shows, appears as " 35 ";
            // any other number passes.
            EXPECT_EQ(out.output.find(" 35 "), std::string::npos) << out.output;
        }
    }
}

// A name that no table, script or object defines is not defined, and the error says which:
// called as a statement, as a function, with Call or read as a value.
TEST(DialectWordsTest, AMissingNameIsNamedInItsError)
{
    struct Case
    {
        const char* name;
        const char* code;
        int number;
        int line;
        const char* description;
    };
    // A snippet without its own Sub Main is expected one line later than its place in the snippet:
    // in the first case Sleep is the snippet's second line and the expected line is 3. With Sub
    // Main written out, as in the Option Explicit cases, the line is the snippet's own.
    const Case cases[] = {
        {"statement", "Debug.Print 1\nSleep 1000", 35, 3, "Sub or Function not defined: Sleep"},
        {"function", "Dim t\nt = GetTickCount()", 35, 3,
         "Sub or Function not defined: GetTickCount"},
        {"call", "Call Beep", 35, 2, "Sub or Function not defined: Beep"},
        {"statement without arguments", "Beep", 35, 2, "Sub or Function not defined: Beep"},
        {"statement under Option Explicit", "Option Explicit\nSub Main\nSleep 10\nEnd Sub\n", 35, 3,
         "Sub or Function not defined: Sleep"},
        {"value in an expression", "Debug.Print 1 + Wait(2)", 35, 2,
         "Sub or Function not defined: Wait"},
        {"lower case as typed", "sleep 10", 35, 2, "Sub or Function not defined: sleep"},
        {"undeclared variable", "Option Explicit\nSub Main\nDim a\nb = 1\nEnd Sub\n", 1003, 4,
         "Variable not defined: b"},
        {"undeclared variable read", "Option Explicit\nSub Main\nDebug.Print Total\nEnd Sub\n",
         1003, 3, "Variable not defined: Total"},
        {"label", "GoTo Later", 1004, 2, "Label not defined: later"},
    };
    // The label case expects the name in lower case though it is typed "Later", while the
    // not-defined cases keep the case as typed, e.g. "sleep".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = run(c.code);
        // The error may come from load or from the run; only a snippet that loaded must end
        // Failed, and number, line and text are checked either way.
        if (out.loaded) {
            ASSERT_EQ(out.status, RunStatus::Failed) << out.output;
        }
        EXPECT_EQ(out.error.number, c.number) << out.error.description;
        EXPECT_EQ(out.error.line, c.line);
        EXPECT_EQ(out.error.description, c.description);
    }
    // A handler sees the same text.
    const Outcome handled =
        run("On Error Resume Next\nSleep 1000\nDebug.Print Err.Number; Err.Description");
    // With a handler in place Err gets the same number and text, printed as " 35 " and the text
    // after it.
    EXPECT_EQ(handled.output, " 35 Sub or Function not defined: Sleep\n");
}

// The table's operators: each example's value, and together every operator the parser reads.
TEST(DialectWordsTest, EveryOperatorOfTheTableWorks)
{
    // Expected values follow Debug.Print's form: a non-negative number has a leading space, while
    // a negative number, True and False have none. "-" has two rows, negation and subtraction.
    const std::map<std::string, std::vector<std::pair<std::string, std::string>>> examples = {
        {"^", {{"2 ^ 10", " 1024"}}},
        {"-", {{"-(3)", "-3"}, {"7 - 10", "-3"}}},
        {"*", {{"6 * 7", " 42"}}},
        {"/", {{"7 / 2", " 3.5"}}},
        {"\\", {{"7 \\ 2", " 3"}}},
        {"Mod", {{"7 Mod 3", " 1"}}},
        {"+", {{"1 + 2", " 3"}}},
        {"&", {{"\"a\" & 1", "a1"}}},
        {"=", {{"2 = 2", "True"}}},
        {"<>", {{"2 <> 2", "False"}}},
        {"<", {{"1 < 2", "True"}}},
        {">", {{"1 > 2", "False"}}},
        {"<=", {{"2 <= 2", "True"}}},
        {">=", {{"1 >= 2", "False"}}},
        {"Is", {{"Nothing Is Nothing", "True"}}},
        {"Like", {{"\"abc\" Like \"a*\"", "True"}}},
        {"Not", {{"Not True", "False"}}},
        {"And", {{"6 And 3", " 2"}}},
        {"Or", {{"6 Or 3", " 7"}}},
        {"Xor", {{"6 Xor 3", " 5"}}},
        {"Eqv", {{"True Eqv False", "False"}}},
        {"Imp", {{"False Imp False", "True"}}},
    };
    std::set<std::string> listed;
    // Binary operators met while parsing the rows' syntax; unary rows such as Not add nothing
    // here.
    std::set<BinOp> parsed;
    for (const DialectWord& word : dialectOperators()) {
        SCOPED_TRACE(std::string(word.syntax));
        listed.insert(std::string(word.name));
        EXPECT_NE(word.syntax.find(word.name), std::string_view::npos);
        // The row's syntax with names for its operands is an expression the parser reads.
        std::string expression(word.syntax);
        // Each placeholder word is replaced by x wherever it occurs, searching again from the
        // start each time; x contains none of the words, so the loop ends. A syntax such as
        // "number ^ exponent" would become "x ^ x".
        for (const char* operand :
             {"number", "exponent", "expression", "object", "string", "pattern"})
            for (size_t at = expression.find(operand); at != std::string::npos;
                 at = expression.find(operand))
                expression.replace(at, std::string_view(operand).size(), "x");
        SyntaxError error;
        const auto module = parseModule("Sub Main\nDebug.Print " + expression + "\nEnd Sub\n",
                                        "Test", false, error);
        ASSERT_NE(module, nullptr) << error.message;
        // The first print item of the first statement of Main is the row's expression; at() throws
        // if the parse yields none, which fails the test.
        const Expr& printed = *module->procedures.at(0)->body.at(0)->printItems.at(0);
        if (printed.kind == ExprKind::Binary)
            parsed.insert(printed.op);
        const auto example = examples.find(std::string(word.name));
        ASSERT_NE(example, examples.end()) << "an operator without an example here";
    }
    for (const auto& [name, rows] : examples) {
        EXPECT_TRUE(listed.contains(name)) << name << " has an example but no row in the table";
        for (const auto& [expression, value] : rows) {
            SCOPED_TRACE(expression);
            // Each example is run on its own and must print its value followed by the line end.
            EXPECT_EQ(run("Debug.Print " + expression).output, value + "\n");
        }
    }
    // Every BinOp value from 0 through Imp must appear, which takes the enum's values as
    // contiguous up to Imp; a binary operator the parser knows but no row's syntax produces is
    // reported with its number.
    for (int op = 0; op <= static_cast<int>(BinOp::Imp); ++op)
        EXPECT_TRUE(parsed.contains(static_cast<BinOp>(op))) << "operator " << op << " not listed";
}

} // namespace
