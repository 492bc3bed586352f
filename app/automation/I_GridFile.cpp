/*
 * Lets scripts save one sheet or all sheets to files, and open files into a given sheet, into all
 * sheets, or into a new sheet as grid or spectrum data. Each method first runs its checks in a
 * fixed order: the sheet number, then the path through fitsPath, then, for single-file opens,
 * whether the file opens at all. The first failed check ends the call. Failures reach the client
 * through FailureReports, either directly or through done. Opens into a new sheet are also refused
 * once the grid holds CGridControl::kMaxSheets sheets.
 */
#include "app/automation/I_GridFile.h"

#include "app/spectrum/SpectrumDataFile.h"
#include "app/windows/HarluneGridView.h"
#include "gridctrl/model/GridControl.h"
#include "platform/automation/FailureReports.h"

#include <cctype>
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

namespace {

// A file a reader may take: it opens. A client is told why it does not.
bool gridFileReadable(const std::string& path)
{
    // fileOpenFailure gives an empty string for a file that opens and a description otherwise;
    // that description goes on its own line after the report's first sentence.
    const std::string failure = app::spectrum::fileOpenFailure(path);
    if (failure.empty())
        return true;
    platform::automation::FailureReports::add("The file " + path + " could not be opened.\n" +
                                              failure);
    return false;
}

// A reason that follows "Nothing was done: ".
std::string lowerFirst(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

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
        // The view takes a zero-based index, so sheet 1 is passed as 0; the error code it leaves
        // in error is turned into report text by sheetWriteFailure.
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
        // The view may leave failure empty; FALSE is then returned with no report added.
        if (!failure.empty())
            platform::automation::FailureReports::add(failure);
        return false;
    });
}

bool I_GridFile::OpenSheet(int32_t sheet, const std::string& filename)
{
    return onView(false, [&](View& v) {
        // The sheet number is checked first, then the path, then whether the file opens, so a bad
        // sheet number ends the call before the file is looked at.
        if (!hasSheet(v, sheet) || !fitsPath(filename) || !gridFileReadable(filename))
            return false;
        // As in SaveSheet, the one-based number becomes the view's zero-based index.
        return done(v.OpenSheet(sheet - 1, filename),
                    "the file " + filename + " holds no sheet the grid can read.");
    });
}

bool I_GridFile::OpenAllSheets(const std::string& filename)
{
    return onView(false, [&](View& v) {
        // The name given here is the one the sheets' files are named after, so only fitsPath is
        // applied before the view reads them.
        return fitsPath(filename) &&
               done(v.OpenAllSheets(filename),
                    "the sheets' files named after " + filename + " could not all be read.");
    });
}

bool I_GridFile::OpenAllSheetsIntoNew(const std::string& filename)
{
    return onView(false, [&](View& v) {
        return fitsPath(filename) &&
               done(v.OpenAllSheetsIntoNew(filename),
                    "the sheets' files named after " + filename + " could not all be read.");
    });
}

namespace {

// A grid that already holds as many sheets as it can takes no new one.
bool hasRoomForSheet(CHarluneGridView& view)
{
    constexpr int kMax = gridctrl::model::CGridControl::kMaxSheets;
    // The count compared is the number of sheets already present; refuse is reached only when that
    // count has reached kMax, and its result becomes the answer.
    return view.grid().GetNumberSheets() < kMax ||
           platform::automation::FailureReports::refuse("Nothing was done: the grid holds " +
                                                        std::to_string(kMax) +
                                                        " sheets, the most it can.");
}

} // namespace

bool I_GridFile::OpenSheetIntoNew(const std::string& filename, const std::string& title)
{
    return onView(false, [&](View& v) {
        // The file is checked before the room for a new sheet, so an unreadable file is reported
        // even when the grid is full.
        if (!fitsPath(filename) || !gridFileReadable(filename))
            return false;
        if (!hasRoomForSheet(v))
            return false;
        return done(v.OpenSheetIntoNew(filename, title.c_str()),
                    "the file " + filename + " holds no sheet the grid can read.");
    });
}

bool I_GridFile::OpenSpectrumIntoNew(const std::string& filename, const std::string& title)
{
    return onView(false, [&](View& v) {
        if (!fitsPath(filename) || !gridFileReadable(filename))
            return false;
        if (!hasRoomForSheet(v))
            return false;
        std::string whyNot;
        const bool opened = v.OpenSpectrumIntoNew(filename, title.c_str(), &whyNot);
        // The view's own reason is preferred, lowered by lowerFirst to follow the report's leading
        // words; the generic spectrum message is used only when the view gave no reason.
        return done(opened, whyNot.empty() ? "the file " + filename +
                                                 " is not a spectrum data file with a header."
                                           : lowerFirst(whyNot));
    });
}
