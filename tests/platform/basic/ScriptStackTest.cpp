// The script engine's own stacks: code run on them, nested the ways the engine nests them (script
// code, calls out of it back on the thread's stack, deep recursion in a further segment), with
// exceptions crossing the switches. In an AddressSanitizer build the sanitizer follows every
// switch: a fault on one of these stacks is reported as a fault on a stack, and a run prints
// none of the sanitizer's warnings about stacks it does not know.
#include "platform/basic/ScriptStack.h"

#include "platform/basic/BasicEngine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::basic::runOnStack;
using platform::basic::StackKind;
using platform::basic::stackLeft;

// How a body is run: a chain of stacks, the first switched to from the test's own.
using Chain = std::vector<StackKind>;

struct Nesting
{
    const char* name;
    Chain chain;
};

const Nesting kNestings[] = {
    {"the script's stack", {StackKind::Script}},
    {"the thread's stack, called out of a script", {StackKind::Script, StackKind::Thread}},
    {"a script run again from a call out of a script",
     {StackKind::Script, StackKind::Thread, StackKind::Script}},
    {"a further segment, as deep recursion goes on", {StackKind::Script, StackKind::NextSegment}},
    {"a call out of deep recursion",
     {StackKind::Script, StackKind::NextSegment, StackKind::Thread}},
};

// Runs body at the end of the chain; false when a switch was refused.
bool runChain(const Chain& chain, size_t at, const std::function<void()>& body)
{
    if (at == chain.size()) {
        body();
        return true;
    }
    bool ran = false;
    const bool switched = runOnStack(chain[at], [&] { ran = runChain(chain, at + 1, body); });
    return switched && ran;
}

// Frames with locals the sanitizer guards with red zones, written whole; the depth puts them
// where earlier frames of other shapes were.
[[gnu::noinline]] size_t fillFrames(int depth, char mark)
{
    char buffer[1000];
    std::memset(buffer, mark, sizeof buffer);
    size_t sum = static_cast<unsigned char>(buffer[depth % sizeof buffer]);
    if (depth > 0) {
        sum += fillFrames(depth - 1, mark);
    }
    return sum;
}

[[gnu::noinline]] void throwFromDeep(int depth)
{
    volatile char buffer[300];
    buffer[0] = static_cast<char>(depth);
    if (depth == 0) {
        throw std::runtime_error("deep");
    }
    throwFromDeep(depth - 1);
    buffer[1] = buffer[0];
}

// An exception thrown many frames down on each kind of stack reaches the code that switched
// first; the stacks it left are usable at once by frames of another shape (a sanitizer that
// missed a switch would keep the guards of the abandoned frames and report the new ones). A run
// on the engine's stack has the segment's room below it.
TEST(ScriptStackTest, ExceptionsCrossTheSwitchesAndLeaveTheStacksClean)
{
    for (const Nesting& n : kNestings) {
        SCOPED_TRACE(n.name);
        for (int round = 0; round < 3; ++round) {
            bool thrown = false;
            try {
                runChain(n.chain, 0, [] { throwFromDeep(200); });
            } catch (const std::runtime_error& e) {
                thrown = std::string(e.what()) == "deep";
            }
            EXPECT_TRUE(thrown);
            size_t sum = 0;
            size_t left = 0;
            EXPECT_TRUE(runChain(n.chain, 0, [&] {
                sum = fillFrames(150, 1);
                left = stackLeft();
            }));
            EXPECT_EQ(sum, 151u);
            if (n.chain.back() != StackKind::Thread) {
                EXPECT_GT(left, platform::basic::kScriptSegmentBytes / 2);
                EXPECT_LT(left, platform::basic::kScriptSegmentBytes);
            }
        }
    }
}

#if defined(PLATFORM_BASIC_ADDRESS_SANITIZER)

// A write past the end of a local array, through a pointer the compiler cannot follow.
[[gnu::noinline]] void overflow(size_t past)
{
    volatile char buffer[16] = {};
    volatile char* volatile at = buffer;
    at[sizeof buffer + past] = 1;
    buffer[0] = buffer[1];
}

// A stack-buffer overflow on each of the engine's stacks is reported as one, in the frame and
// the variable it hit: the sanitizer knows the stack the code runs on.
TEST(ScriptStackDeathTest, OverflowOnAScriptsStackIsReportedAsOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Nesting& n : kNestings) {
        SCOPED_TRACE(n.name);
        EXPECT_DEATH(runChain(n.chain, 0, [] { overflow(4); }),
                     "stack-buffer-overflow.*is located in stack of thread T0 at offset "
                     "[0-9]+ in frame.*'buffer'");
    }
}

// A process that runs scripts, with calls out of them, deep recursion and errors, prints none of
// the sanitizer's warnings about stack switches it does not support or cannot follow.
TEST(ScriptStackDeathTest, ScriptsRunWithoutTheSanitizersStackWarnings)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto runScripts = [] {
        for (const Nesting& n : kNestings) {
            try {
                runChain(n.chain, 0, [] { throwFromDeep(50); });
            } catch (const std::runtime_error&) {
            }
        }
        // Calls out of the script (DoEvents) from deep recursion, and an error there handled
        // after the exception went up through the frames.
        platform::automation::DispatchPtr engine = platform::basic::BasicEngine::create();
        std::vector<platform::automation::Variant> code = {platform::automation::Variant(
            "Function Deep(n As Long) As Long\n"
            "DoEvents\n"
            "If n = 0 Then Deep = 1 / 0 Else Deep = Deep(n - 1) + 1\n"
            "End Function\n"
            "Sub Main\nOn Error Resume Next\nx = Deep(3000)\nEnd Sub\n")};
        engine->Invoke(8, platform::automation::DISPATCH_PROPERTYPUT, code, nullptr, nullptr);
        auto& in = static_cast<platform::basic::BasicEngine&>(*engine).interpreter();
        const bool ran = in.call("Main", {}) == platform::basic::RunStatus::Completed;
        // Straight out: the child's report is the standard error, nothing after it.
        _exit(ran ? 0 : 3);
    };
    EXPECT_EXIT(runScripts(), ::testing::ExitedWithCode(0),
                ::testing::Not(::testing::HasSubstr("WARNING: ASan")));
}

#endif

} // namespace
