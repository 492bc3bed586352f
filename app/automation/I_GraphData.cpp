/*
 * Binds a script's graph-data members to the selected graph view: the first-set, last-set and
 * one-x-for-all settings, whole-array reads and writes of a trace's x and y values, clearing a
 * trace, and single elements and point limits per trace. Each member hands its work to onView as a
 * lambda on the view, with a first argument of the member's answer type. The array members first
 * turn the script's array into a double pointer with elements, then run a chain of checks joined
 * by &&, each refusing with a reason, so the view is called only when every earlier check passed.
 */
#include "app/automation/I_GraphData.h"

#include "app/windows/HarluneGraphView.h"
#include "platform/automation/FailureReports.h"

#include <cmath>
#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGraphView;

namespace {

bool graphRefuse(const std::string& why)
{
    // Every refusal message starts with "Nothing was done: " and the result is refuse's answer,
    // which the && chains pass on.
    return platform::automation::FailureReports::refuse("Nothing was done: " + why);
}

std::string graphRange(int first, int last)
{
    // With last below first the range reads "none", so a graph with 0 traces reports its traces as
    // "none" rather than "0 to -1".
    return last < first ? std::string("none")
                        : std::to_string(first) + " to " + std::to_string(last);
}

// The checks a trace's data members make before the view is called, each answering FALSE
// with why: the trace, the points from startpoint on, the script's array and its values.
bool hasTrace(const View& v, int32_t trace)
{
    if (trace >= 0 && trace < v.traces())
        return true;
    return graphRefuse("the graph's traces are " + graphRange(0, v.traces() - 1) + ", not " +
                       std::to_string(trace) + ".");
}

bool hasPoints(const View& v, int32_t count, int32_t first)
{
    // Written as count <= points - first rather than first + count <= points, so a large count
    // cannot overflow; with 100 points, 10 from 90 passes, 11 from 90 fails, and 0 from 100
    // passes.
    if (count >= 0 && first >= 0 && first <= v.points() && count <= v.points() - first)
        return true;
    return graphRefuse("the trace's points are " + graphRange(0, v.points() - 1) + ", and " +
                       std::to_string(count) + " from " + std::to_string(first) +
                       " are not all among them.");
}

bool holds(const double* values, int32_t count)
{
    // A null array fails only when values are wanted: with a count of 0 or less it passes, and ||
    // keeps refuse from running when the array is present.
    return values != nullptr || count <= 0 ||
           graphRefuse("the array holds fewer than " + std::to_string(count) + " values.");
}

bool allNumbers(const double* values, int32_t count)
{
    // isfinite rejects NaN and both infinities; a null array or a count of 0 or less passes
    // without entering the loop.
    for (int32_t i = 0; values != nullptr && i < count; ++i)
        if (!std::isfinite(values[i]))
            return graphRefuse("the array holds a value that is not a number.");
    return true;
}

} // namespace

const DispatchTable& I_GraphData::table()
{
    static const DispatchTable t = [] {
        using C = I_GraphData;
        DispatchBinder<C> b;
        b.property("OneXForAll", &C::GetOneXForAll, &C::SetOneXForAll);
        b.property("FirstSet", &C::GetFirstSet, &C::SetFirstSet);
        b.property("LastSet", &C::GetLastSet, &C::SetLastSet);
        addWindowMembers(b);
        b.arraySize("numpoints");
        b.method("SetXData", &C::SetXData,
                 {"trace", "xvals", "numpoints", "sameforall", "startpoint"});
        b.method("GetXData", &C::GetXData, {"trace", "xvals", "numpoints", "startpoint"});
        b.method("SetYData", &C::SetYData, {"trace", "yvals", "numpoints", "startpoint"});
        b.method("GetYData", &C::GetYData, {"trace", "yvals", "numpoints", "startpoint"});
        b.method("ClearTrace", &C::ClearTrace, {"trace"});
        b.indexedProperty("XElement", &C::GetXElement, &C::SetXElement, {"trace", "point"});
        b.indexedProperty("YElement", &C::GetYElement, &C::SetYElement, {"trace", "point"});
        b.indexedProperty("FirstPoint", &C::GetFirstPoint, &C::SetFirstPoint, {"trace"});
        b.indexedProperty("LastPoint", &C::GetLastPoint, &C::SetLastPoint, {"trace"});
        return b.table();
    }();
    return t;
}

bool I_GraphData::GetOneXForAll()
{
    return onView(false, [](View& v) { return v.GetOneXForAll(); });
}

void I_GraphData::SetOneXForAll(bool value)
{
    onView(false, [&](View& v) { return v.SetOneXForAll(value); });
}

int32_t I_GraphData::GetFirstSet()
{
    return onView(int32_t{0}, [](View& v) { return static_cast<int32_t>(v.GetFirstSet()); });
}

void I_GraphData::SetFirstSet(int32_t value)
{
    onView(false, [&](View& v) { return v.SetFirstSet(value); });
}

int32_t I_GraphData::GetLastSet()
{
    return onView(int32_t{0}, [](View& v) { return static_cast<int32_t>(v.GetLastSet()); });
}

void I_GraphData::SetLastSet(int32_t value)
{
    onView(false, [&](View& v) { return v.SetLastSet(value); });
}

bool I_GraphData::SetXData(int32_t trace, DoubleArray xvals, int32_t numpoints, bool sameforall,
                           int32_t startpoint)
{
    return onView(false, [&](View& v) {
        double* values = nullptr;
        // elements fills values from the script's array for numpoints values; if it stays null,
        // holds refuses whenever numpoints is positive.
        elements(xvals, numpoints, values);
        // With sameforall the trace number goes unchecked and is passed to the view as it is.
        return (sameforall || hasTrace(v, trace)) && hasPoints(v, numpoints, startpoint) &&
               holds(values, numpoints) && allNumbers(values, numpoints) &&
               v.SetXData(trace, values, numpoints, sameforall, startpoint);
    });
}

bool I_GraphData::GetXData(int32_t trace, DoubleArray xvals, int32_t numpoints, int32_t startpoint)
{
    return onView(false, [&](View& v) {
        double* values = nullptr;
        elements(xvals, numpoints, values);
        // A read of fewer than one point skips the point and array checks yet still calls the
        // view, so numpoints 0 with any startpoint reaches GetXData.
        return hasTrace(v, trace) &&
               (numpoints < 1 ||
                (hasPoints(v, numpoints, startpoint) && holds(values, numpoints))) &&
               v.GetXData(trace, values, numpoints, startpoint);
    });
}

bool I_GraphData::SetYData(int32_t trace, DoubleArray yvals, int32_t numpoints, int32_t startpoint)
{
    return onView(false, [&](View& v) {
        double* values = nullptr;
        elements(yvals, numpoints, values);
        // Unlike SetXData, every y write checks the trace.
        return hasTrace(v, trace) && hasPoints(v, numpoints, startpoint) &&
               holds(values, numpoints) && allNumbers(values, numpoints) &&
               v.SetYData(trace, values, numpoints, startpoint);
    });
}

bool I_GraphData::GetYData(int32_t trace, DoubleArray yvals, int32_t numpoints, int32_t startpoint)
{
    return onView(false, [&](View& v) {
        double* values = nullptr;
        elements(yvals, numpoints, values);
        return hasTrace(v, trace) &&
               (numpoints < 1 ||
                (hasPoints(v, numpoints, startpoint) && holds(values, numpoints))) &&
               v.GetYData(trace, values, numpoints, startpoint);
    });
}

bool I_GraphData::ClearTrace(int32_t trace)
{
    // The view is asked to clear only a trace that hasTrace accepts.
    return onView(false, [&](View& v) { return hasTrace(v, trace) && v.ClearTrace(trace); });
}

double I_GraphData::GetXElement(int32_t trace, int32_t point)
{
    // Element reads and writes go to the view with no checks here; a bad trace or point is left to
    // the view.
    return onView(0.0, [&](View& v) { return v.GetXElement(trace, point); });
}

void I_GraphData::SetXElement(int32_t trace, int32_t point, double value)
{
    onView(false, [&](View& v) { return v.SetXElement(trace, point, value); });
}

double I_GraphData::GetYElement(int32_t trace, int32_t point)
{
    return onView(0.0, [&](View& v) { return v.GetYElement(trace, point); });
}

void I_GraphData::SetYElement(int32_t trace, int32_t point, double value)
{
    onView(false, [&](View& v) { return v.SetYElement(trace, point, value); });
}

int32_t I_GraphData::GetFirstPoint(int32_t trace)
{
    // The view's answers are narrowed to int32_t for the script.
    return onView(int32_t{0},
                  [&](View& v) { return static_cast<int32_t>(v.GetFirstPoint(trace)); });
}

void I_GraphData::SetFirstPoint(int32_t trace, int32_t value)
{
    onView(false, [&](View& v) { return v.SetFirstPoint(trace, value); });
}

int32_t I_GraphData::GetLastPoint(int32_t trace)
{
    return onView(int32_t{0}, [&](View& v) { return static_cast<int32_t>(v.GetLastPoint(trace)); });
}

void I_GraphData::SetLastPoint(int32_t trace, int32_t value)
{
    onView(false, [&](View& v) { return v.SetLastPoint(trace, value); });
}
