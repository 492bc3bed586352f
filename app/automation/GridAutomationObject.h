#pragma once

#include "app/automation/FileNameCheck.h"
#include "app/automation/GridViewSelection.h"
#include "app/automation/SelectorObject.h"
#include "platform/automation/DispatchBinder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <string>

class CHarluneGridView;

// The base of the grid automation classes: the two window-choosing members and the target
// grid view of the other members. GUI thread only.
class GridAutomationObject : public SelectorObject<CGridViewSelection>
{
public:
    // Each answers TRUE when the selector found a window and FALSE when it found none.
    bool SetGridActive();
    bool SetGridByName(const std::string& title);

    // Puts the two members into a class's table, where they stand: right after the class's
    // plain properties.
    template <class C> static void addWindowMembers(platform::automation::DispatchBinder<C>& b)
    {
        using S = GridAutomationObject;
        b.method("SetGridActive", &S::SetGridActive)
            .method("SetGridByName", &S::SetGridByName, {"windowname"});
    }

protected:
    using SelectorObject::SelectorObject;

    // The script's 1-based column, row and sheet numbers: 0 reaches a heading, a negative one
    // names nothing (and its number less 1 might not fit the grid's 32 bits).
    static bool numbered(std::initializer_list<int32_t> numbers)
    {
        for (const int32_t n : numbers)
            if (n < 0)
                return false;
        return true;
    }
    // The cells first .. first + count - 1 of a line: a negative first, or a last that does not
    // fit 32 bits, names no cell. A count of 0 or less names none and is left to the view.
    static bool span(int32_t first, int32_t count)
    {
        return count <= 0 || (first >= 0 && int64_t{first} + count - 1 <= INT32_MAX);
    }
    // The count elements of the script's array: true with null for a count of 0 or less (the
    // view touches nothing then), false when the array holds fewer.
    template <class T>
    static bool elements(const platform::automation::ByRef<T>& array, int32_t count, T*& out)
    {
        out = nullptr;
        if (count <= 0)
            return true;
        out = array.take(static_cast<std::size_t>(count));
        return out != nullptr;
    }
    static bool finite(const double* values, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            if (!std::isfinite(values[i]))
                return false;
        return true;
    }
    // The checks below answer FALSE with the reason (a client's call fails with it, a script
    // gets the plain FALSE) when the current sheet of the view has no such column, row, cell
    // or block, or the grid no such sheet. With heading, 0 (the heading) counts too.
    static bool hasColumn(CHarluneGridView& view, int32_t col, bool heading = false);
    static bool hasRow(CHarluneGridView& view, int32_t row, bool heading = false);
    static bool hasCell(CHarluneGridView& view, int32_t col, int32_t row);
    static bool hasSheet(CHarluneGridView& view, int32_t sheet);
    // The count cells of a line from first on (a count of 0 or less names none and passes).
    static bool hasColumns(CHarluneGridView& view, int32_t first, int32_t count);
    static bool hasRows(CHarluneGridView& view, int32_t first, int32_t count);
    // A script's array that holds fewer than count values.
    static bool shortArray(int32_t count);
    // Values that are not all numbers.
    static bool notFinite();
    // The view's answer as the member's: FALSE with why when the view did nothing.
    static bool done(bool result, const std::string& whyNot);

    // File names longer than the program's path limit are refused whole.
    static bool fitsPath(const std::string& path) { return fileNameUsable(path); }

    // Runs body(view) on the target grid view; with none, as onTarget.
    template <class R, class F>
    R onView(R neutral, F&& body, std::source_location where = std::source_location::current())
    {
        return onViewOf(
            neutral, [](AutomationFrame& frame, uint32_t h) { return frame.gridView(h); },
            std::forward<F>(body), where);
    }
};
