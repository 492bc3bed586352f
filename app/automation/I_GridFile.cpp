#include "app/automation/I_GridFile.h"

#include "app/windows/HarluneGridView.h"
#include "platform/automation/FailureReports.h"

#include <string>

using platform::automation::DispatchBinder;
using platform::automation::DispatchTable;
using View = CHarluneGridView;

const DispatchTable& I_GridFile::table()
{
    static const DispatchTable t = [] {
        using C = I_GridFile;
        DispatchBinder<C> b;
        addWindowMembers(b);
        b.method("SaveSheet", &C::SaveSheet, {"sheet", "Filename"})
            .method("SaveAllSheets", &C::SaveAllSheets, {"Filename"})
            .method("OpenSheet", &C::OpenSheet, {"sheet", "Filename"})
            .method("OpenAllSheets", &C::OpenAllSheets, {"Filename"})
            .method("OpenAllSheetsIntoNew", &C::OpenAllSheetsIntoNew, {"Filename"})
            .method("OpenSheetIntoNew", &C::OpenSheetIntoNew, {"Filename", "title"})
            .method("OpenSpectrumIntoNew", &C::OpenSpectrumIntoNew, {"Filename", "title"});
        return b.table();
    }();
    return t;
}

// The writers replace a file only once it is written whole; sheet 0 and negative sheets name
// none.

// A client is told why a file could not be written, in the words of the menu's box.
bool I_GridFile::SaveSheet(int32_t sheet, const std::string& filename)
{
    return onView(false, [&](View& v) {
        // A sheet that is not there is refused before any file is touched.
        if (sheet < 1 || sheet > v.grid().GetNumberSheets()) {
            platform::automation::FailureReports::add(
                "Nothing was written: the grid has no sheet " + std::to_string(sheet) + ".");
            return false;
        }
        if (!fitsPath(filename))
            return false;
        int error = 0;
        if (v.SaveSheet(sheet - 1, filename, &error))
            return true;
        platform::automation::FailureReports::add(View::sheetWriteFailure(filename, error));
        return false;
    });
}

bool I_GridFile::SaveAllSheets(const std::string& filename)
{
    return onView(false, [&](View& v) {
        std::string failure;
        if (!fitsPath(filename))
            return false;
        if (v.SaveAllSheets(filename, &failure))
            return true;
        if (!failure.empty())
            platform::automation::FailureReports::add(failure);
        return false;
    });
}

bool I_GridFile::OpenSheet(int32_t sheet, const std::string& filename)
{
    return onView(false, [&](View& v) {
        return sheet >= 1 && fitsPath(filename) && v.OpenSheet(sheet - 1, filename);
    });
}

bool I_GridFile::OpenAllSheets(const std::string& filename)
{
    return onView(false, [&](View& v) { return fitsPath(filename) && v.OpenAllSheets(filename); });
}

bool I_GridFile::OpenAllSheetsIntoNew(const std::string& filename)
{
    return onView(false,
                  [&](View& v) { return fitsPath(filename) && v.OpenAllSheetsIntoNew(filename); });
}

bool I_GridFile::OpenSheetIntoNew(const std::string& filename, const std::string& title)
{
    return onView(false, [&](View& v) {
        return fitsPath(filename) && v.OpenSheetIntoNew(filename, title.c_str());
    });
}

bool I_GridFile::OpenSpectrumIntoNew(const std::string& filename, const std::string& title)
{
    return onView(false, [&](View& v) {
        return fitsPath(filename) && v.OpenSpectrumIntoNew(filename, title.c_str());
    });
}
