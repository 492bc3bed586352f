// The dialect's less common constructs, one row per construct with the dialect's result.

#include "PrintHost.h"
#include "platform/automation/AutomationTypes.h"
#include "platform/automation/IDispatch.h"
#include "platform/automation/Variant.h"
#include "platform/basic/Interpreter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace platform::basic;
namespace automation = platform::automation;
using tests::platform::basic::moduleOfCode;
using tests::platform::basic::PrintHost;

// One case of the dialect: a script, the text it must print and, when it must fail, the error it
// must end with. Rows are brace-initialised in order, so the trailing fields can be left off; a
// row with only name, code and output expects a clean run.
struct Row
{
    // Shown by SCOPED_TRACE, so a failing expectation names the row it came from.
    const char* name;
    // Rows built from a std::string pass its c_str(), so that string must live until runRows
    // returns; each test keeps such strings in locals for that reason.
    const char* code; // the body of Sub Main, or a whole module when it has "Sub "
    // Compared whole, including what was printed before a runtime error, so failing rows list the
    // output of the statements that ran before it.
    const char* output;
    int error = 0;                     // the expected error number, 0 for none
    int line = 0;                      // the expected line of the error (lines of the module)
    const char* description = nullptr; // the expected error text (null: not checked)
    // Added to the interpreter before the row's module loads, so that module can name Thing in
    // "New Thing" and "As New Thing".
    const char* classCode = nullptr;   // a class module "Thing" beside the module (null: none)
};

// The choice between wrapping the code in Sub Main and taking it as a whole module is made by
// moduleOfCode, as the field comment on code describes.
std::string moduleOf(const Row& r)
{
    return moduleOfCode(r.code);
}

// Runs each row on a fresh host and interpreter, so no output, static variable or module state
// carries from one row to the next. A failed load checks the error against the row and skips both
// the run and the output check; otherwise Main runs and its status, error and printed text are
// checked.
void runRows(const std::vector<Row>& rows)
{
    for (const Row& r : rows) {
        // The trace lasts for the rest of this loop pass, so every expectation below is reported
        // with the row's name.
        SCOPED_TRACE(r.name);
        PrintHost host;
        // A new interpreter per row is what makes "static kept after reload is gone" print only
        // "x": its Static string starts empty each time.
        Interpreter in(host);
        ScriptError error;
        if (r.classCode != nullptr) {
            // An ASSERT inside this helper returns from runRows, so a class module that fails to
            // load also drops every later row of the same call.
            ASSERT_TRUE(in.addClassModule(r.classCode, "Thing", error)) << error.description;
        }
        // A row expecting no error still fails here when loading fails, because error.number is
        // then compared with 0.
        if (!in.load(moduleOf(r), "Test", error)) {
            EXPECT_EQ(error.number, r.error) << error.description << " at " << error.line;
            EXPECT_EQ(error.line, r.line) << error.description;
            if (r.description) {
                EXPECT_EQ(error.description, r.description);
            }
            // Output is not compared for a failed load: nothing ran, and the row's output field is
            // left empty in such rows.
            continue;
        }
        // Main takes no arguments; the row's code decides what Main is, either the wrapped body or
        // a Sub Main of a whole module.
        const RunStatus status = in.call("Main", {});
        if (r.error) {
            // The printed text goes with the failure so that a run which went on past the expected
            // error shows how far it got.
            ASSERT_EQ(status, RunStatus::Failed) << host.output;
            EXPECT_EQ(in.lastError().number, r.error) << in.lastError().description;
            EXPECT_EQ(in.lastError().line, r.line) << in.lastError().description;
            if (r.description) {
                EXPECT_EQ(in.lastError().description, r.description);
            }
        } else {
            // Any status other than Failed passes, so a row is not tied to one particular way of
            // finishing; the error is printed to show what went wrong.
            EXPECT_NE(status, RunStatus::Failed)
                << in.lastError().number << " " << in.lastError().description << " at line "
                << in.lastError().line;
        }
        EXPECT_EQ(host.output, r.output);
    }
}

// Number formats with sections and scaling: "0;(0)" uses its second section for -5 and prints (5),
// and "#,##0," divides by 1000 for each trailing comma, so 1234567 becomes 1234.567 and rounds to
// 1,235.
TEST(DialectTest, Format)
{
    runRows({
        {"percent", "Debug.Print Format(0.5, \"0%\"); \"|\"; Format(0.123, \"0.0%\")",
         "50%|12.3%\n"},
        {"named number formats",
         "Debug.Print Format(0.1234, \"Percent\"); \"|\"; Format(1234.5, \"Fixed\"); \"|\"; "
         "Format(1234.5, \"Standard\"); \"|\"; Format(1234.5, \"Currency\"); \"|\"; "
         "Format(-1234.5, \"Currency\"); \"|\"; Format(1234.5, \"Scientific\"); \"|\"; "
         "Format(1234.5, \"General Number\")",
         "12.34%|1234.50|1,234.50|$1,234.50|($1,234.50)|1.23E+03|1234.5\n"},
        {"yes/no true/false on/off",
         "Debug.Print Format(0, \"Yes/No\"); Format(2, \"yes/no\"); Format(0, \"True/False\"); "
         "Format(-1, \"True/False\"); Format(0, \"On/Off\"); Format(1, \"On/Off\")",
         "NoYesFalseTrueOffOn\n"},
        {"date and time names",
         "Dim d As Date\nd = #3/9/2024 14:05:07#\nDebug.Print Format(d, \"Long Date\"); \"|\"; "
         "Format(d, \"Short Date\"); \"|\"; Format(d, \"Long Time\"); \"|\"; Format(d, \"Short "
         "Time\"); \"|\"; Format(d, \"General Date\"); \"|\"; Format(d, \"Medium Date\")",
         "Saturday, March 9, 2024|3/9/2024|2:05:07 PM|14:05|3/9/2024 2:05:07 PM|09-Mar-24\n"},
        {"sections and literals",
         "Debug.Print Format(-5, \"0;(0)\"); Format(0, \"0;(0);\"\"zero\"\"\"); Format(5, "
         "\"\\$0.00\"); Format(-5, \"$0\"); Format(1234567, \"#,##0,\")",
         "(5)zero$5.00-$51,235\n"},
        {"digit places",
         "Debug.Print Format(0.5, \"#.00\"); \"|\"; Format(5, \"000\"); \"|\"; "
         "Format(1.5, \"0.0#\"); \"|\"; Format(12345, \"0.0E+0\")",
         ".50|005|1.5|1.2E+4\n"},
    });
}

// Static locals keep their values between calls while Dim locals start again; a Static procedure
// makes all of its locals static, so Next1 prints 10, 20 and 30.
TEST(DialectTest, StaticAndResume)
{
    // Resume runs the failing line again from its start, one-line If included: in "resume into a
    // one-line if body" k becomes 1, 10 / d fails with d = 0, the handler sets d = 5, and the
    // whole line runs again, giving k = 2 and then 2 + 10 / 5 = 4.
    runRows({
        {"static variable",
         "Sub Main\nCount\nCount\nCount\nEnd Sub\nSub Count()\nStatic n As Integer\nDim m As "
         "Integer\nn = n + 1: m = m + 1\nDebug.Print n; m\nEnd Sub\n",
         " 1  1\n 2  1\n 3  1\n"},
        {"static function",
         "Sub Main\nDebug.Print Next1(); Next1(); Next1()\nEnd Sub\nPrivate Static Function "
         "Next1() As Long\nDim k As Long\nk = k + 10\nNext1 = k\nEnd Function\n",
         " 10  20  30\n"},
        {"static sub and static array",
         "Sub Main\nAdd 1: Add 2\nEnd Sub\nStatic Sub Add(x)\nDim a(3), n\nn = n + 1\na(n) = x\n"
         "Debug.Print n; a(1); a(2)\nEnd Sub\n",
         " 1  1\n 2  1  2\n"},
        {"static kept after reload is gone",
         "Sub Main\nStatic s As String\ns = s & \"x\"\nDebug.Print s\nEnd Sub\n", "x\n"},
        {"resume after an error in a one-line if",
         "Sub Main\nDim d As Integer, n As Integer\nOn Error GoTo Fix\nIf 10 / d > 1 Then n = n + "
         "1: Debug.Print \"ran\"; n\nDebug.Print \"done\"\nExit Sub\nFix:\nd = 2\nResume\n"
         "End Sub\n",
         "ran 1\ndone\n"},
        {"resume into a one-line if body",
         "Sub Main\nDim d As Integer, k As Integer\nOn Error GoTo Fix\nIf True Then k = k + 1: "
         "k = k + 10 / d\nDebug.Print k\nExit Sub\nFix:\nd = 5\nResume\nEnd Sub\n",
         " 4\n"},
        {"resume next inside a one-line if",
         "On Error Resume Next\nDim x\nIf True Then x = 1 / 0: Debug.Print \"after\"; "
         "Err.Number",
         "after 11\n"},
    });
}

// Null spreads through arithmetic, comparison and Not, is read as no text by &, and counts as not
// true in If; logic follows three-valued rules, so Null And False is False, Null Or True is True
// and False Imp Null is True.
TEST(DialectTest, Null)
{
    // Null only becomes an error (94) where a typed variable or a conversion must hold a real
    // value; under On Error Resume Next the number and text still reach Err.
    runRows({
        {"isnull and vartype",
         "Dim v\nv = Null\nDebug.Print IsNull(v); VarType(v); TypeName(v); IsNull(Empty); v",
         "True 1 NullFalseNull\n"},
        {"concatenation reads null as no text",
         "Dim v\nv = Null\nDebug.Print \"a\" & v & \"b\"; IsNull(v & v)", "abTrue\n"},
        {"arithmetic and comparison give null",
         "Dim v\nv = Null\nDebug.Print IsNull(v + 1); IsNull(2 * v); IsNull(\"x\" + v); "
         "IsNull(-v); IsNull(v = 1); IsNull(v = v); IsNull(Not v)",
         "TrueTrueTrueTrueTrueTrueTrue\n"},
        {"logic with null",
         "Dim v\nv = Null\nDebug.Print v And False; v Or True; IsNull(v And True); IsNull(v Or "
         "False); False Imp v",
         "FalseTrueTrueTrueTrue\n"},
        {"null is not true",
         "Dim v\nv = Null\nIf v Then Debug.Print \"then\" Else Debug.Print \"else\"\nIf v = 1 "
         "Then Debug.Print \"eq\" Else Debug.Print \"not eq\"",
         "else\nnot eq\n"},
        {"text functions answer null",
         "Debug.Print IsNull(Len(Null)); IsNull(Left(Null, 2)); IsNull(UCase(Null))",
         "TrueTrueTrue\n"},
        {"null into a typed variable", "Dim n As Integer\nn = Null", "", 94, 3,
         "Invalid use of Null"},
        {"conversion of null", "Debug.Print CLng(Null)", "", 94, 2, "Invalid use of Null"},
        {"null caught by a handler",
         "On Error Resume Next\nDim s As String\ns = Null\nDebug.Print Err.Number; "
         "Err.Description",
         " 94 Invalid use of Null\n"},
    });
}

// Keys are matched without regard to case, so c("c") finds the item added with key "C" and adding
// "K" after "k" fails with 457.
TEST(DialectTest, Collection)
{
    // Positions in "before and after": adding 1 and 3 gives [1, 3]; 2 before position 2 gives [1,
    // 2, 3]; 4 after position 3 gives [1, 2, 3, 4]; 0 before position 1 gives [0, 1, 2, 3, 4]. In
    // "remove by index and key", [10, 20, 30] loses "x" and then position 2, leaving [20], which
    // is both c(1) and c("y").
    runRows({
        {"add, count, item by index and key",
         "Dim c As New Collection\nc.Add \"one\", \"a\"\nc.Add \"two\"\nc.Add Item:=\"three\", "
         "Key:=\"C\"\nDebug.Print c.Count; c(1); c.Item(2); c(\"c\"); c.Item(\"A\"); "
         "TypeName(c)",
         " 3 onetwothreeoneCollection\n"},
        {"before and after",
         "Dim c As Collection, v\nSet c = New Collection\nc.Add 1\nc.Add 3\nc.Add 2, , 2\nc.Add "
         "4, After:=3\nc.Add 0, \"z\", 1\nFor Each v In c\nDebug.Print v;\nNext\nDebug.Print",
         " 0  1  2  3  4\n"},
        {"remove by index and key",
         "Dim c As New Collection\nc.Add 10, \"x\"\nc.Add 20, \"y\"\nc.Add 30\nc.Remove "
         "\"x\"\nc.Remove 2\nDebug.Print c.Count; c(1); c(\"y\")",
         " 1  20  20\n"},
        {"objects in a collection",
         "Dim c As New Collection, d As New Collection, o\nd.Add \"inner\"\nc.Add d, "
         "\"d\"\nFor Each o In c\nDebug.Print o.Count; o(1)\nNext\nDebug.Print c(\"d\")(1)",
         " 1 inner\ninner\n"},
        {"duplicate key", "Dim c As New Collection\nc.Add 1, \"k\"\nc.Add 2, \"K\"", "", 457, 4,
         "This key is already associated with an element of this collection"},
        {"index out of range", "Dim c As New Collection\nc.Add 1\nDebug.Print c(2)", "", 9, 4,
         "Subscript out of range"},
        {"unknown key", "Dim c As New Collection\nDebug.Print c(\"none\")", "", 5, 3,
         "Invalid procedure call or argument"},
        {"before and after together", "Dim c As New Collection\nc.Add 1\nc.Add 2, , 1, 1", "", 5,
         4},
        {"collection error reaches a handler",
         "On Error Resume Next\nDim c As New Collection\nc.Remove 1\nDebug.Print Err.Number",
         " 9\n"},
    });
}

// A member without a value is the one before it plus 1, or 0 for the first: Red 0, Green 1, Blue
// set to 10, Cyan 11. Members are Long, and may use constants and earlier members, so High = 100 *
// 2 + 1 = 201.
TEST(DialectTest, Enum)
{
    runRows({
        {"members count from 0 and from the one before",
         "Enum Colour\nRed\nGreen\nBlue = 10\nCyan\nEnd Enum\nSub Main\nDebug.Print Red; Green; "
         "Blue; Cyan; Colour.Cyan; TypeName(Blue)\nEnd Sub\n",
         " 0  1  10  11  11 Long\n"},
        {"typed variables and constant expressions",
         "Private Const kBase = 100\nPublic Enum Level\nLow = kBase\nHigh = Low * 2 + 1\nEnd "
         "Enum\nSub Main\nDim l As Level\nl = High\nDebug.Print l; TypeName(l); Level.Low\nEnd "
         "Sub\n",
         " 201 Long 100\n"},
        {"missing end enum", "Enum E\nA\nSub Main\nEnd Sub\n", "", 1002, 3, "Expected: End Enum"},
        {"enum without members", "Enum E\nEnd Enum\nSub Main\nEnd Sub\n", "", 1002, 2},
        {"member that is no number", "Enum E\nA = \"x\"\nEnd Enum\nSub Main\nEnd Sub\n", "", 13, 2,
         "Type mismatch"},
        {"member too large", "Enum E\nA = 2147483647\nB\nEnd Enum\nSub Main\nEnd Sub\n", "", 6, 3,
         "Overflow"},
    });
}

// The Mid statement overwrites in place and never changes the length: it writes the fewest of the
// given length, the replacement's length and the characters left.
TEST(DialectTest, MidStatement)
{
    // Examples: Mid(s, 2, 3) = "XYZW" writes only XYZ, giving aXYZef; Mid$(t, 4) on "hello" has 2
    // characters left, giving helPI; a length of 0 writes nothing; a start past the end of "abc"
    // fails with 5.
    runRows({
        {"replaces in place",
         "Dim s As String, t\ns = \"abcdef\"\nMid(s, 2, 3) = \"XYZW\"\nt = \"hello\"\nMid$(t, 4) = "
         "\"PING\"\nDebug.Print s; \" \"; t",
         "aXYZef helPI\n"},
        {"shorter replacement and length",
         "Dim s\ns = \"abcdef\"\nMid(s, 1, 2) = \"Q\"\nDebug.Print s\nMid(s, 3, 0) = "
         "\"zz\"\nDebug.Print s",
         "Qbcdef\nQbcdef\n"},
        {"an array element",
         "Dim a(1) As String\na(1) = \"xxxx\"\nMid(a(1), 2) = \"ab\"\nDebug.Print a(1)", "xabx\n"},
        {"start past the end", "Dim s\ns = \"abc\"\nMid(s, 4) = \"z\"", "", 5, 4,
         "Invalid procedure call or argument"},
        {"null text", "Dim s\ns = Null\nMid(s, 1) = \"z\"", "", 94, 4},
    });
}

// Erl holds the last numbered line reached before the error: x = x / 0 has no number of its own,
// so the handler prints 30; with no error, or with no numbered lines at all, Erl is 0.
TEST(DialectTest, LineNumbers)
{
    // GoTo, GoSub and Resume all accept a line number as target, whether it is written as a label
    // with a colon ("200:") or as a bare number ("300"); a number that no line has fails with 1004
    // at the GoTo.
    runRows({
        {"erl names the last numbered line",
         "Sub Main\n10 On Error GoTo 100\n20 Dim x\n30 x = 1\nx = x / 0\n40 Debug.Print "
         "\"not here\"\n50 Exit Sub\n100 Debug.Print Erl; Err.Number\nEnd Sub\n",
         " 30  11\n"},
        {"goto and gosub a line number",
         "Sub Main\nGoSub 200\nGoTo 300\nDebug.Print \"skipped\"\n200: Debug.Print \"sub\"\n"
         "Return\n300 Debug.Print \"end\"; Erl\nEnd Sub\n",
         "sub\nend 0\n"},
        {"resume a line number",
         "Sub Main\nOn Error GoTo 90\nErr.Raise 5\n80 Debug.Print \"resumed\"\nExit Sub\n90 "
         "Resume 80\nEnd Sub\n",
         "resumed\n"},
        {"erl without line numbers", "On Error Resume Next\nErr.Raise 7\nDebug.Print Erl", " 0\n"},
        {"goto a missing line number", "Sub Main\nGoTo 55\nEnd Sub\n", "", 1004, 2},
    });
}

// A date stored in a Variant array element stays a Date (VarType 7), also after arithmetic:
// DateSerial(2024, 3, 4) + 1 prints 3/5/2024, and Array keeps a date beside an Integer.
TEST(DialectTest, DatesInVariantArrays)
{
    runRows({
        {"an element keeps its date type",
         "Dim a(2), b, v\na(1) = #1/2/2024#\na(2) = DateSerial(2024, 3, 4) + 1\nDebug.Print a(1); "
         "\" \"; VarType(a(1)); TypeName(a(2)); a(2)\nb = Array(#5/6/2024#, 7)\nFor Each v In b\n"
         "Debug.Print TypeName(v); \" \";\nNext\nDebug.Print Year(b(0)); Join(b, \"|\")",
         "1/2/2024  7 Date3/5/2024\nDate Integer  2024 5/6/2024|7\n"},
        {"date arithmetic on an element",
         "Dim a(0)\na(0) = #1/31/2024#\nDebug.Print a(0) + 1; DateDiff(\"d\", a(0), #2/2/2024#)",
         "2/1/2024 2\n"},
    });
}

// Built-in functions take arguments by name in any order, like UBound(dimension:=1, arrayname:=a)
// giving 4 for a(2 To 4); a name the built-in does not have fails with 448.
TEST(DialectTest, NamedArgumentsOfBuiltins)
{
    runRows({
        {"less common built-ins by name",
         "Dim a(2 To 4)\nDebug.Print Len(string:=\"abc\"); UCase(string:=\"x\"); "
         "String(character:=\"z\", number:=3); UBound(dimension:=1, arrayname:=a); "
         "MonthName(abbreviate:=True, month:=2); Hex(number:=255); Abs(number:=-2)",
         " 3 Xzzz 4 FebFF 2\n"},
        {"unknown name for a built-in", "Debug.Print Len(text:=\"abc\")", "", 448, 2,
         "Named argument not found"},
    });
}

// GoTo may jump into and out of blocks. Jumping into a Do or While loop runs on with the loop, but
// a For loop jumped into fails at its Next with 92 after its body printed once, and a With block
// jumped into has no object, so .Count fails with 91.
TEST(DialectTest, LabelsInBlocks)
{
    // The "Label not defined" text gives the label name in lower case ("nowhere"), not as it was
    // written.
    runRows({
        {"goto a label before Next goes on with the loop",
         "Dim i\nFor i = 1 To 4\nIf i Mod 2 = 0 Then GoTo NextI\nDebug.Print i;\nNextI:\nNext\n"
         "Debug.Print \"end\"",
         " 1  3 end\n"},
        {"resume a label inside a Do loop",
         "Dim i, x\nOn Error GoTo Bad\nDo While i < 3\ni = i + 1\nx = 1 / (i - 2)\nDebug.Print "
         "\"ok\"; i\nCont:\nLoop\nExit Sub\nBad:\nDebug.Print \"bad\"; i\nResume Cont",
         "ok 1\nbad 2\nok 3\n"},
        {"handler inside an If block",
         "On Error GoTo H\nErr.Raise 5\nExit Sub\nIf False Then\nH:\nDebug.Print \"handled\"; "
         "Err.Number\nEnd If\nDebug.Print \"after\"",
         "handled 5\nafter\n"},
        {"gosub a label inside a Case",
         "Sub Main\nDim k\nk = 2\nGoSub Show\nDebug.Print \"back\"\nExit Sub\nSelect Case k\n"
         "Case 1\nShow:\nDebug.Print \"show\"; k\nReturn\nEnd Select\nEnd Sub\n",
         "show 2\nback\n"},
        {"goto out of nested loops",
         "Dim i, j\nFor i = 1 To 3\nFor j = 1 To 3\nIf i * j = 4 Then GoTo Done\nNext\nNext\n"
         "Done:\nDebug.Print i; j",
         " 2  2\n"},
        {"goto into a Do loop runs on with the loop",
         "Dim n\nn = 0\nGoTo Inside\nDo While n < 2\nn = n + 1\nInside:\nDebug.Print n;\nLoop\n"
         "Debug.Print \"end\"",
         " 0  1  2 end\n"},
        {"goto between the branches of an If",
         "Dim x\nx = 1\nIf x = 1 Then\nGoTo Two\nElseIf x = 2 Then\nTwo:\nDebug.Print \"two\"\n"
         "Else\nDebug.Print \"else\"\nEnd If",
         "two\n"},
        {"goto into a For loop fails at its end",
         "GoTo Inside\nDim i\nFor i = 1 To 2\nInside:\nDebug.Print \"in\"\nNext", "in\n", 92, 4,
         "For loop not initialized"},
        {"goto into a With block has no object",
         "GoTo Inside\nWith New Collection\nInside:\nDebug.Print .Count\nEnd With", "", 91, 5},
        {"label missing everywhere", "If True Then\nGoTo Nowhere\nEnd If", "", 1004, 3,
         "Label not defined: nowhere"},
    });
}

TEST(DialectTest, ByteAndCurrency)
{
    // CByte(254.5) rounds down to 254, while CByte(255.5) rounds to 256 and overflows with 6.
    runRows({
        {"byte conversion and type",
         "Debug.Print CByte(200); TypeName(CByte(1)); VarType(CByte(1)); CByte(254.5); "
         "CByte(\"7\")",
         " 200 Byte 17  254  7\n"},
        {"byte variable past 255", "Dim b As Byte\nb = 255\nb = b + 1", "", 6, 4, "Overflow"},
        {"byte variable below 0", "Dim b As Byte\nb = -1", "", 6, 3, "Overflow"},
        {"typed bytes overflow together",
         "Dim a As Byte, c As Byte\na = 200: c = 100\n"
         "Debug.Print a + c",
         "", 6, 4},
        {"cbyte out of range", "Debug.Print CByte(255.5)", "", 6, 2, "Overflow"},
        {"variant bytes widen",
         "Dim v, w\nv = CByte(200): w = CByte(100)\nDebug.Print v + w; TypeName(v + w); "
         "TypeName(v \\ w); TypeName(v Mod w); Not CByte(1); -CByte(5); TypeName(-CByte(5))",
         " 300 IntegerByteByte 254 -5 Integer\n"},
        {"byte array",
         "Dim a(1) As Byte\na(0) = 65\nDebug.Print a(0); VarType(a); TypeName(a(0))\na(1) = 256",
         " 65  8209 Byte\n", 6, 5},
        {"currency keeps four decimals",
         "Dim c As Currency, p@\nc = 1.23456\np = 2\nDebug.Print c; TypeName(c); VarType(c); "
         "TypeName(p); CStr(CCur(-0.5))",
         " 1.2346 Currency 6 Currency-0.5\n"},
        {"currency arithmetic",
         "Debug.Print CCur(2.5) * 3; TypeName(CCur(1) + 1.5); CCur(1.0001) * CCur(1.0001); "
         "TypeName(CCur(1) / CCur(3)); CCur(0.00005) + 0",
         " 7.5 Currency 1.0002 Double 0\n"},
        {"currency sums are exact",
         "Dim c As Currency, d As Double, i\nFor i = 1 To 10\nc = c + 0.1\nd = d + 0.1\nNext\n"
         "Debug.Print c = 1; d = 1",
         "TrueFalse\n"},
        {"currency overflow", "Dim c As Currency\nc = 922337203685477\nc = c * 10", "", 6, 4,
         "Overflow"},
        {"ccur of text that is no number", "Debug.Print CCur(\"abc\")", "", 13, 2, "Type mismatch"},
    });
}

// Replace returns only the text from Start on: Replace("abcabc", "b", "X", 3) gives "caXc", and a
// Start past the end gives "". Count 0 changes nothing and -1 changes every occurrence; an empty
// find text leaves the text as it is.
TEST(DialectTest, ReplaceStartCountCompare)
{
    // Compare may be given by position or by name, or taken from Option Compare Text; Start below
    // 1 and Count below -1 fail with 5.
    runRows({
        {"every occurrence",
         "Debug.Print Replace(\"abcabc\", \"b\", \"X\"); \"|\"; Replace(\"abc\", \"\", \"X\"); "
         "\"|\"; Replace(\"aaa\", \"a\", \"aa\")",
         "aXcaXc|abc|aaaaaa\n"},
        {"start drops what is before it",
         "Debug.Print Replace(\"abcabc\", \"b\", \"X\", 3); \"|\"; Replace(\"abc\", \"b\", "
         "\"X\", 5); \"|\"; Replace(\"abc\", \"z\", \"X\", 2)",
         "caXc||bc\n"},
        {"count",
         "Debug.Print Replace(\"abcabc\", \"b\", \"X\", , 1); \"|\"; Replace(\"abcabc\", \"b\", "
         "\"X\", 1, 0); \"|\"; Replace(\"abcabc\", \"b\", \"X\", 1, -1)",
         "aXcabc|abcabc|aXcaXc\n"},
        {"compare",
         "Debug.Print Replace(\"ABCabc\", \"b\", \"X\", , , vbTextCompare); \"|\"; "
         "Replace(\"ABCabc\", \"b\", \"X\", Compare:=vbBinaryCompare)",
         "AXCaXc|ABCaXc\n"},
        {"option compare text",
         "Option Compare Text\nSub Main\nDebug.Print Replace(\"ABC\", \"b\", \"x\")\nEnd Sub\n",
         "AxC\n"},
        {"by name",
         "Debug.Print Replace(expression:=\"aaa\", find:=\"a\", replace:=\"b\", count:=2)",
         "bba\n"},
        {"start below 1", "Debug.Print Replace(\"abc\", \"b\", \"X\", 0)", "", 5, 2,
         "Invalid procedure call or argument"},
        {"count below -1", "Debug.Print Replace(\"abc\", \"b\", \"X\", 1, -2)", "", 5, 2},
    });
}

TEST(DialectTest, ArraysInUserDefinedTypes)
{
    const std::string types = "Const kLast = 3\nType Series\nName As String\nValues(1 To kLast) As "
                              "Double\nTags() As String\nRaw(1) As Byte\nEnd Type\nType Box\n"
                              "Items(1) As Series\nEnd Type\n";
    // Each module is the types, then Sub Main around the body; every std::string here lives until
    // runRows returns, which the c_str() pointers in the rows need.
    const auto module = [&](const std::string& body) {
        return types + "Sub Main\n" + body + "\nEnd Sub\n";
    };
    // Assigning one record to another copies its arrays: after t = s, changing t.Values(2) to 9
    // and growing t.Tags leaves s with 1.5 and an upper bound of 1, while t keeps "b" in Tags(1)
    // through ReDim Preserve.
    const std::string fixedAndDynamic = module(
        "Dim s As Series, t As Series\ns.Values(2) = 1.5\nReDim s.Tags(1)\ns.Tags(0) = \"a\": "
        "s.Tags(1) = \"b\"\nt = s\nt.Values(2) = 9\nReDim Preserve t.Tags(2)\nDebug.Print "
        "s.Values(2); t.Values(2); LBound(s.Values); UBound(s.Values); UBound(s.Tags); "
        "UBound(t.Tags); t.Tags(1); s.Values(1); TypeName(s.Raw(0))");
    // Nested records start zeroed: b.Items(0).Values(3) prints 0, and the For Each over
    // b.Items(1).Values adds 0 + 0 + 2 to give 2.
    const std::string records = module(
        "Dim b As Box, v, n\nb.Items(1).Values(3) = 2\nb.Items(1).Name = \"x\"\nFor Each v In "
        "b.Items(1).Values\nn = n + v\nNext\nDebug.Print n; b.Items(1).Name; b.Items(0).Values(3)");
    const std::string assignWhole =
        module("Dim s As Series\ns.Tags = Split(\"p,q,r\", \",\")\nDebug.Print UBound(s.Tags); "
               "s.Tags(2)\nReDim s.Tags(0 To 0)\nDebug.Print UBound(s.Tags)");
    // Values is sized in the Type, so ReDim of it fails with 10.
    const std::string redimFixed = module("Dim s As Series\nReDim s.Values(5)");
    const std::string outside = module("Dim s As Series\ns.Values(4) = 1");
    const std::string wrongType = module("Dim s As Series\ns.Values(1) = \"x\"");
    const std::string byteOverflow = module("Dim s As Series\ns.Raw(1) = 300");
    // Tags() is never sized here, so UBound fails with 9.
    const std::string notSized = module("Dim s As Series\nDebug.Print UBound(s.Tags)");
    runRows({
        {"fixed and dynamic fields", fixedAndDynamic.c_str(), " 1.5  9  1  3  1  2 b 0 Byte\n"},
        {"records in an array field", records.c_str(), " 2 x 0\n"},
        {"a whole array into a dynamic field", assignWhole.c_str(), " 2 r\n 0\n"},
        {"redim of a fixed field", redimFixed.c_str(), "", 10, 13,
         "This array is fixed or temporarily locked"},
        {"index outside a field's bounds", outside.c_str(), "", 9, 13, "Subscript out of range"},
        {"element of the wrong type", wrongType.c_str(), "", 13, 13, "Type mismatch"},
        {"byte element overflow", byteOverflow.c_str(), "", 6, 13, "Overflow"},
        {"dynamic field not sized", notSized.c_str(), "", 9, 13},
    });
}

// Decimal keeps up to 28 places: CDec(1) / 3 prints 28 threes, 0.1 + 0.2 equals 0.3 only as
// Decimal, and Decimal mixed with Double or Currency gives Decimal.
TEST(DialectTest, Decimal)
{
    // Adding 1 to the largest Decimal overflows with 6, and division by zero gives 11.
    runRows({
        {"cdec keeps every digit",
         "Debug.Print CDec(\"12345678901234567890.123456789\"); TypeName(CDec(1)); "
         "VarType(CDec(1)); CDec(\"1.50\"); CDec(0.1)",
         " 12345678901234567890.123456789 Decimal 14  1.5  0.1\n"},
        {"division to 28 places", "Debug.Print CDec(1) / 3; CDec(2) / CDec(\"0.5\")",
         " 0.3333333333333333333333333333  4\n"},
        {"sums and products are exact",
         "Debug.Print CDec(0.1) + CDec(0.2) = CDec(0.3); 0.1 + 0.2 = 0.3; CDec(1.1) * 3; "
         "CDec(\"1234567890.123456789\") * 1000",
         "TrueFalse 3.3  1234567890123.456789\n"},
        {"decimal is the widest",
         "Debug.Print TypeName(CDec(1) + 1.5); TypeName(CCur(2) * CDec(1)); TypeName(CDec(3) / "
         "2); -CDec(\"1.5\"); CDec(\"0.1\") < 0.2",
         "DecimalDecimalDecimal-1.5 True\n"},
        {"overflow", "Debug.Print CDec(\"79228162514264337593543950335\") + 1", "", 6, 2,
         "Overflow"},
        {"division by zero", "Debug.Print CDec(2) / 0", "", 11, 2, "Division by zero"},
        {"text that is no number", "Debug.Print CDec(\"abc\")", "", 13, 2, "Type mismatch"},
    });
}

// An array declared with () and never sized fails with 9 (Subscript out of range) on any use: an
// element, the whole array, For Each, LBound or UBound, even after being copied or passed along.
TEST(DialectTest, ArraysNeverDimensioned)
{
    const std::string type =
        "Type Series\nTags() As Integer\nEnd Type\nSub Main\nDim s As Series\n";
    const std::string fieldElement = type + "s.Tags(0) = 1\nEnd Sub\n";
    const std::string fieldWhole = type + "Debug.Print s.Tags()\nEnd Sub\n";
    const std::string fieldEach = type + "For Each v In s.Tags\nNext\nEnd Sub\n";
    const std::string fieldBound = type + "Debug.Print UBound(s.Tags)\nEnd Sub\n";
    const std::string fieldGrown =
        type + "ReDim Preserve s.Tags(2)\ns.Tags(2) = 5\nDebug.Print s.Tags(2)\nEnd Sub\n";
    runRows({
        {"assignment without an index", "Dim a() As Integer\na() = 7", "", 9, 3,
         "Subscript out of range"},
        {"printing without an index", "Dim a() As Byte\nDebug.Print a()", "", 9, 3},
        {"of every element type",
         "Dim i() As Integer, l() As Long, d() As Double, t() As String, v(), b() As Boolean\n"
         "Dim c() As Currency, o() As Object, s() As Single, y() As Byte, w() As Date\n"
         "On Error Resume Next\ni() = 1: Debug.Print Err.Number;: Err.Clear\n"
         "l() = 1: Debug.Print Err.Number;: Err.Clear\nd() = 1: Debug.Print Err.Number;: "
         "Err.Clear\nt() = 1: Debug.Print Err.Number;: Err.Clear\nv() = 1: Debug.Print "
         "Err.Number;: Err.Clear\nb() = 1: Debug.Print Err.Number;: Err.Clear\nc() = 1: "
         "Debug.Print Err.Number;: Err.Clear\nSet o() = Nothing: Debug.Print Err.Number;: "
         "Err.Clear\nx = s(): Debug.Print Err.Number;: Err.Clear\nx = y(): Debug.Print "
         "Err.Number;: Err.Clear\nx = w(): Debug.Print Err.Number",
         " 9  9  9  9  9  9  9  9  9  9  9\n"},
        {"an element", "Dim a() As String\nDebug.Print a(0)", "", 9, 3},
        {"an element assigned", "Dim a() As Double\na(1) = 2", "", 9, 3},
        {"a module's array", "Dim a() As Long\nSub Main\nDebug.Print a(0)\nEnd Sub\n", "", 9, 3},
        {"taken by an error handler",
         "Dim a() As Integer\nOn Error GoTo Failed\nDebug.Print a()\nExit Sub\nFailed:\n"
         "Debug.Print Err.Number; Err.Description",
         " 9 Subscript out of range\n"},
        {"passed as an element",
         "Sub Main\nDim a() As Integer\nTake a(1)\nEnd Sub\n"
         "Sub Take(x)\nx = 1\nEnd Sub\n",
         "", 9, 3},
        {"passed without an index",
         "Sub Main\nDim a() As Integer\nTake a()\nEnd Sub\n"
         "Sub Take(x)\nDebug.Print x\nEnd Sub\n",
         "", 9, 3},
        {"passed whole, then bounded",
         "Sub Main\nDim a() As Integer\nTake a\nEnd Sub\nSub Take(x() As Integer)\n"
         "Debug.Print UBound(x)\nEnd Sub\n",
         "", 9, 6},
        {"for each", "Dim a() As Integer\nFor Each v In a\nNext", "", 9, 3},
        {"lbound", "Dim a() As Integer\nDebug.Print LBound(a)", "", 9, 3},
        {"ubound of dimension 0", "Dim a() As Integer\nDebug.Print UBound(a, 0)", "", 9, 3},
        {"erased, then used", "Dim a() As Integer\nErase a\nDebug.Print \"erased\"\na(0) = 1",
         "erased\n", 9, 5},
        {"erased after redim", "Dim a() As Object\nReDim a(2)\nErase a\nSet a(0) = Nothing", "", 9,
         5},
        {"redim preserve gives it bounds",
         "Dim a() As Integer\nReDim Preserve a(3)\na(3) = 4\nDebug.Print a(3); UBound(a)",
         " 4  3\n"},
        {"copied, then used", "Dim a() As String, b() As String\nb = a\nb(0) = \"x\"", "", 9, 4},
        {"a field's element", fieldElement.c_str(), "", 9, 6},
        {"a field without an index", fieldWhole.c_str(), "", 9, 6},
        {"a field in for each", fieldEach.c_str(), "", 9, 6},
        {"a field's bound", fieldBound.c_str(), "", 9, 6},
        {"a field grown by redim preserve", fieldGrown.c_str(), " 5\n"},
        {"too many indices", "Dim a(2) As Integer\na(1, 1) = 3", "", 9, 3},
        {"too few indices", "Dim a(2, 2) As Integer\nDebug.Print a(1)", "", 9, 3},
        {"no index of a dimensioned array", "Dim a(2) As Integer\nDebug.Print a()", "", 9, 3},
        {"an index on a scalar", "Dim x As Integer\nx(1) = 3", "", 13, 3, "Type mismatch"},
        {"no index on a scalar", "Dim x\nDebug.Print x()", "", 13, 3},
        {"an empty array is no undimensioned one",
         "a = Split(\"\")\nDebug.Print UBound(a)\nFor Each v In a\nNext\nDebug.Print a(0)", "-1\n",
         9, 6},
        {"bounds far apart", "ReDim a(-2147483648 To 2147483647)", "", 9, 2},
        {"a bound beyond a long", "ReDim a(1E+20 To 2)", "", 6, 2},
        {"bounds at the end of a long",
         "ReDim a(2147483647 To 2147483647)\na(2147483647) = 5\nDebug.Print a(2147483647); "
         "UBound(a)",
         " 5  2147483647\n"},
    });
}

// Constants and the bounds of record fields are worked out before any procedure can run, so
// calling a user function there fails with 1002, while built-ins and other constants are allowed:
// b = 2 * Len("abc") = 6.
TEST(DialectTest, ConstantsRunNoProcedures)
{
    // Worked out while the module links, before its procedures can run.
    runRows({
        {"a constant",
         "Const k = Twice(2)\nFunction Twice(x)\nTwice = 2 * x\nEnd Function\n"
         "Sub Main\nDebug.Print k\nEnd Sub\n",
         "", 1002, 1, "Constant expression required"},
        {"a record field's bounds",
         "Type Series\nValues(Size()) As Double\nEnd Type\nFunction Size()\nDim a(2)\na(1) = 5\n"
         "Size = a(1)\nEnd Function\nSub Main\nDim s As Series\nEnd Sub\n",
         "", 1002, 2, "Constant expression required"},
        {"built-ins and other constants",
         "Const a = 2\nConst b = a * Len(\"abc\")\nType Series\nValues(b) As Double\nEnd Type\n"
         "Sub Main\nDim s As Series\nDebug.Print UBound(s.Values)\nEnd Sub\n",
         " 6\n"},
    });
}

TEST(DialectTest, ArraysChangedWhileTheirIndicesRun)
{
    // The element is the one of the array as it was when its indices began; the array
    // erased or dimensioned again meanwhile is never touched after it is gone.
    const char* erase = "Function Erased()\nErase a\nErased = 2\nEnd Function\n";
    // Erased() erases a while the index is being worked out; the read still gives 7, the element
    // of the array as it was when the index began.
    const std::string read = std::string("Dim a() As Integer\nSub Main\nReDim a(3)\na(2) = 7\n"
                                         "Debug.Print a(Erased())\nEnd Sub\n") +
                             erase;
    // The element named by the index belongs to the erased array, so the write goes nowhere
    // visible and the run goes on to print "written".
    const std::string written =
        std::string("Dim a() As String\nSub Main\nReDim a(3)\na(Erased()) = \"x\"\nDebug.Print "
                    "\"written\"\nEnd Sub\n") +
        erase;
    // Take gets a(2) by reference, then erases and dimensions a again before writing x; the write
    // must neither fail nor touch the new a(0), and the run only has to print "back".
    const std::string byReference =
        "Dim a() As Integer\nSub Main\nReDim a(3)\nTake a(2)\nDebug.Print \"back\"\nEnd Sub\n"
        "Sub Take(x)\nErase a\nReDim a(0)\nx = 5\nEnd Sub\n";
    // Grown() dimensions a again as a(1 To 1), yet index 3 is read from the earlier a(1 To 3),
    // whose Double elements are all still 0.
    const std::string dimensionedAgain =
        std::string("Dim a() As Double\nSub Main\nReDim a(1 To 3)\nDebug.Print a(Grown())\nEnd "
                    "Sub\nFunction Grown()\nReDim a(1 To 1)\nGrown = 3\nEnd Function\n");
    runRows({
        {"read", read.c_str(), " 7\n"},
        {"written", written.c_str(), "written\n"},
        {"by reference", byReference.c_str(), "back\n"},
        {"dimensioned again", dimensionedAgain.c_str(), " 0\n"},
    });
}

// Err.Raise rounds its number and needs a Long: 0.333... rounds to 0, which fails with 5, and
// "9223" before it is a line number. vbObjectError + 513 comes out as -2147220991.
TEST(DialectTest, ErrRaiseNumbers)
{
    runRows({
        {"a number that rounds to 0", "9223 Err.Raise  0.333333333333333", "", 5, 2,
         "Invalid procedure call or argument"},
        {"0 taken by a handler",
         "On Error Resume Next\nErr.Raise 0\nDebug.Print Err.Number; Err.Description",
         " 5 Invalid procedure call or argument\n"},
        {"beyond a long", "Err.Raise 1E+10", "", 6, 2, "Overflow"},
        {"text", "Err.Raise \"x\"", "", 13, 2, "Type mismatch"},
        {"null", "Err.Raise Null", "", 94, 2, "Invalid use of Null"},
        {"an object's error", "Err.Raise vbObjectError + 513", "", -2147220991, 2},
        {"own number and text", "Err.Raise 1000, \"me\", \"custom\"", "", 1000, 2, "custom"},
    });
}

// A class whose members raise errors of their own, directly, two calls deep, and again after
// catching them.
constexpr const char* kRaisingClass =
    "Public Sub Fail()\n"
    "Err.Raise 1001, \"Mine\", \"my own\"\n"
    "End Sub\n"
    "Public Property Get P()\n"
    "Err.Raise 1002, \"Getter\", \"from get\"\n"
    "End Property\n"
    "Public Property Let P(v)\n"
    "Err.Raise 1003, \"Letter\", \"from let\"\n"
    "End Property\n"
    "Public Sub Outer()\n"
    "Fail\n"
    "End Sub\n"
    "Public Sub Rethrow()\n"
    "On Error GoTo Again\n"
    "Outer\n"
    "Exit Sub\n"
    "Again:\n"
    "Err.Raise Err.Number + 1, \"Rethrow\", Err.Description & \" again\"\n"
    "End Sub\n"
    "Public Function Plain()\n"
    "Err.Raise 1005\n"
    "End Function\n"
    "Public Sub Own()\n"
    "Err.Raise vbObjectError + 513, \"Own\", \"object's own\"\n"
    "End Sub\n";

// Errors raised inside a class keep their own number, text and source when they reach the caller.
// Without a source, Source is "Test", the name the main module is loaded under; without a text, it
// is the general application-defined text. A failure of the call itself, an unknown member or a
// wrong argument count, reports 438 or 450 instead.
TEST(DialectTest, ErrorsRaisedInClassModules)
{
    // Each row's statement runs under On Error Resume Next and prints what Err holds.
    const auto caught = [](const char* statement) {
        return std::string("Dim t As New Thing, x\nOn Error Resume Next\n") + statement +
               "\nDebug.Print Err.Number; Err.Description; \"|\"; Err.Source";
    };
    const std::string method = caught("t.Fail");
    const std::string get = caught("x = t.P");
    const std::string let = caught("t.P = 1");
    const std::string nested = caught("t.Outer");
    const std::string rethrown = caught("t.Rethrow");
    const std::string plain = caught("x = t.Plain()");
    const std::string own = caught("t.Own");
    const std::string missing = caught("t.Missing");
    const std::string arguments = caught("t.Fail 1");
    // The class code for this row is its own, with only a Class_Initialize, so the error comes
    // from the New itself.
    const char* initialize = "Dim x\nOn Error Resume Next\nSet x = New Thing\n"
                             "Debug.Print Err.Number; Err.Description; \"|\"; Err.Source";
    // A whole module: the handler in Main catches the error raised two calls deep in the class.
    const char* handler = "Sub Main\nDim t As New Thing\nOn Error GoTo Failed\nt.Outer\n"
                          "Exit Sub\nFailed:\nDebug.Print \"caught\"; Err.Number\nEnd Sub\n";
    runRows({
        {"raised in a method", method.c_str(), " 1001 my own|Mine\n", 0, 0, nullptr, kRaisingClass},
        {"raised in a property get", get.c_str(), " 1002 from get|Getter\n", 0, 0, nullptr,
         kRaisingClass},
        {"raised in a property let", let.c_str(), " 1003 from let|Letter\n", 0, 0, nullptr,
         kRaisingClass},
        {"nested two calls deep", nested.c_str(), " 1001 my own|Mine\n", 0, 0, nullptr,
         kRaisingClass},
        {"caught and raised again", rethrown.c_str(), " 1002 my own again|Rethrow\n", 0, 0, nullptr,
         kRaisingClass},
        {"number alone", plain.c_str(), " 1005 Application-defined or object-defined error|Test\n",
         0, 0, nullptr, kRaisingClass},
        {"object error number", own.c_str(), "-2147220991 object's own|Own\n", 0, 0, nullptr,
         kRaisingClass},
        {"handler in the caller", handler, "caught 1001\n", 0, 0, nullptr, kRaisingClass},
        {"uncaught", "Dim t As New Thing: t.Outer", "", 1001, 2, "my own", kRaisingClass},
        {"raised in Class_Initialize", initialize, " 1006 from initialize|Init\n", 0, 0, nullptr,
         "Private Sub Class_Initialize()\nErr.Raise 1006, \"Init\", \"from initialize\"\n"
         "End Sub\n"},
        // Failures of the object machinery itself keep their own numbers.
        {"no such member", missing.c_str(),
         " 438 Object doesn't support this property or method|Test\n", 0, 0, nullptr,
         kRaisingClass},
        {"wrong argument count", arguments.c_str(),
         " 450 Wrong number of arguments or invalid property assignment|Test\n", 0, 0, nullptr,
         kRaisingClass},
    });
}

// A caller outside any running script (a host holding an instance) gets the error as raised
// with the call's exception.
TEST(DialectTest, ClassErrorsReachAnOutsideCaller)
{
    // The same class, driven through its dispatch interface from C++ with no script running.
    PrintHost host;
    Interpreter in(host);
    ScriptError loadError;
    ASSERT_TRUE(in.addClassModule(kRaisingClass, "Thing", loadError)) << loadError.description;
    ASSERT_TRUE(in.load("Function Make()\nSet Make = New Thing\nEnd Function\n", "Test", loadError))
        << loadError.description;
    automation::Variant made;
    // Make returns the new Thing inside a Variant, the way a host would get hold of an instance.
    ASSERT_EQ(in.call("Make", {}, &made), RunStatus::Completed);
    const automation::DispatchPtr thing = made.toDispatch().value;
    ASSERT_TRUE(thing);
    struct Case
    {
        const char* member;
        // One of the DISPATCH_ flags; P is looked up once by name and then called as a getter or a
        // setter depending on it.
        uint16_t flags;
        // Signed, as error numbers from vbObjectError are negative.
        int32_t number;
        const char* source;
        const char* description;
    };
    // Rethrow catches the 1001 from Fail and raises 1001 + 1 with " again" added to its text.
    const Case cases[] = {
        {"Fail", automation::DISPATCH_METHOD, 1001, "Mine", "my own"},
        {"P", automation::DISPATCH_PROPERTYGET, 1002, "Getter", "from get"},
        {"P", automation::DISPATCH_PROPERTYPUT, 1003, "Letter", "from let"},
        {"Rethrow", automation::DISPATCH_METHOD, 1002, "Rethrow", "my own again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.flags));
        automation::DISPID id = 0;
        // Each name must resolve to an id before Invoke; a failure here ends the test.
        ASSERT_EQ(thing->GetIDsOfNames(c.member, id), automation::S_OK);
        std::vector<automation::Variant> args;
        // A property put needs the value to assign, here 1; the other calls take no arguments.
        if (c.flags == automation::DISPATCH_PROPERTYPUT) {
            args.emplace_back(int32_t{1});
        }
        automation::Variant result;
        automation::DispatchError error;
        // A raised error comes back as DISP_E_EXCEPTION with its number, source and text in error.
        EXPECT_EQ(thing->Invoke(id, c.flags, args, &result, &error), automation::DISP_E_EXCEPTION);
        EXPECT_EQ(error.number, c.number);
        EXPECT_EQ(error.source, c.source);
        EXPECT_EQ(error.description, c.description);
    }
    // After each failing call, no script frame may remain open in the interpreter.
    EXPECT_EQ(in.runDepth(), 0);
}

// A host whose statement hook counts its calls (from the thread that runs the script).
class HookCountingHost final : public PrintHost
{
public:
    // Called on the script's thread while the test thread reads the count, hence the atomic.
    void statementHook() override { hooks.fetch_add(1); }
    std::atomic<int> hooks{0};
};

// Each script would never end on its own: a For with step 0; a Double counter at 1E+20, to which
// adding 1 changes nothing; For Each over 20000001 elements; endless loops and GoTo; recursion
// kept going by On Error Resume Next. Each must stop with Stopped once a stop is asked for from
// another thread.
TEST(DialectTest, LoopsEndOnAStopRequest)
{
    struct Case
    {
        const char* name;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"for with step 0", "For i = 1 To 2 Step 0\nNext"},
        {"for whose step is lost in its counter", "For x = 1E+20 To 2E+20\nNext"},
        {"for each over many elements",
         "Dim a() As Integer\nReDim a(20000000)\nFor Each v In a\nNext"},
        {"while", "While True\nWend"},
        {"do", "Do\nLoop"},
        {"goto back", "10 GoTo 10"},
        {"recursion", "Sub Main\nR\nEnd Sub\nSub R()\nOn Error Resume Next\nR\nR\nEnd Sub\n"},
    };
    using Clock = std::chrono::steady_clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owned here unless the script never ends: then they stay with its thread.
        auto host = std::make_unique<HookCountingHost>();
        auto in = std::make_unique<Interpreter>(*host);
        ScriptError error;
        ASSERT_TRUE(in->load(moduleOfCode(c.code), "Test", error)) << error.description;
        // Sets how often the statement hook is called; the wait below needs at least three calls,
        // which proves the script has got into its loop.
        in->setStatementHookInterval(100);
        // Shared with the script's thread, so the promise lives on even if that thread is left
        // running when the test moves on.
        auto finished = std::make_shared<std::promise<RunStatus>>();
        std::future<RunStatus> status = finished->get_future();
        // The lambda holds a reference to *in, and in holds *host, which is why both are released
        // rather than deleted when the thread cannot be joined.
        std::thread script([&run = *in, finished] { finished->set_value(run.call("Main", {})); });

        // The hook is called from inside the loop; then the stop comes from this thread.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        // Also ends early if the script has already finished, or once the deadline passes; the
        // check after it reports too few hooks.
        while (host->hooks.load() < 3 && Clock::now() < deadline &&
               status.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            std::this_thread::yield();
        }
        EXPECT_GE(host->hooks.load(), 3);
        // Asked from this thread while the script runs on its own.
        in->requestStop();
        // The same deadline as the wait above, so hooks and stop share 60 seconds.
        if (status.wait_until(deadline) != std::future_status::ready) {
            ADD_FAILURE() << "the script still runs after the stop request";
            // The thread still uses *in and *host, so they are released without being destroyed,
            // and the next case goes on.
            script.detach();
            (void)host.release();
            (void)in.release();
            continue;
        }
        // Joined before lastError is read, so nothing on the script's thread still touches the
        // interpreter.
        script.join();
        // Stopped is the only accepted result; a script that ended otherwise shows its last error.
        EXPECT_EQ(status.get(), RunStatus::Stopped) << in->lastError().description;
    }
}
} // namespace
